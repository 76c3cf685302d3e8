"""What the peer comparisons of libtessel's families share: running a
program on bytes, tesselconv (every conversion made again through output
buffers of 1 to 16 bytes by SMALL_BUFFERS, the helper built beside the
tests, which must give the same bytes), and the peers: glibc's iconv,
ICU's uconv and Python's codecs.

A comparison script is run as `peer_compare.py TESSELCONV [SMALL_BUFFERS]`.
The peers encode from UTF-8 and decode to UTF-8. Lenient (the default),
they drop what they cannot convert; strict, they raise: ValueError for the
programs, Python's UnicodeError for the codecs.
"""
import shutil
import subprocess
import sys


def run(cmd, data):
    """The exit status and the output of cmd given data on its input."""
    r = subprocess.run(cmd, input=data, capture_output=True)
    return r.returncode, r.stdout


class Tesselconv:
    def __init__(self, argv=None):
        argv = sys.argv if argv is None else argv
        self.path = argv[1] if len(argv) > 1 else "tesselconv"
        self.small_buffers = argv[2] if len(argv) > 2 else None
        self.failures = []

    def fail(self, msg):
        self.failures.append(msg)
        print("FAIL:", msg)

    def convert(self, frm, to, data, lenient=False):
        """data converted from frm to to; with lenient, what cannot be
        converted is left out (-c)."""
        _, out = run([self.path] + (["-c"] if lenient else []) + ["-f", frm, "-t", to], data)
        if self.small_buffers and run([self.small_buffers, frm, to], data)[1] != out:
            self.fail(f"{frm} -> {to}: output buffers of 1..16 bytes give other bytes than one large buffer")
        return out


class Iconv:
    name = "iconv"
    program = "iconv"

    def __init__(self, enc):
        self.enc = enc

    def available(self):
        return shutil.which(self.program) is not None and run(
            [self.program, "-f", "UTF-8", "-t", self.enc], b"a")[0] == 0

    def convert(self, frm, to, data, lenient):
        rc, out = run([self.program] + (["-c"] if lenient else []) + ["-f", frm, "-t", to], data)
        if rc and not lenient:
            raise ValueError(f"{self.name} cannot convert {frm} to {to}")
        return out

    def encode(self, data, lenient=True):
        return self.convert("UTF-8", self.enc, data, lenient)

    def decode(self, data, lenient=True):
        return self.convert(self.enc, "UTF-8", data, lenient)


class Uconv(Iconv):
    name = "uconv"
    program = "uconv"

    def available(self):
        return shutil.which(self.program) is not None


class Python:
    name = "python"

    def __init__(self, codec):
        self.codec = codec

    def available(self):
        return True

    def encode(self, data, lenient=True):
        text = data.decode("utf-8")
        if not lenient:
            return text.encode(self.codec)
        # Line by line: a line with a character the codec cannot write
        # becomes empty.
        out = []
        for line in text.split("\n"):
            try:
                out.append(line.encode(self.codec))
            except UnicodeEncodeError:
                out.append(b"")
        return b"\n".join(out)

    def decode(self, data, lenient=True):
        if not lenient:
            return data.decode(self.codec).encode("utf-8")
        # Line by line, so that a code the codec rejects cannot take the
        # line end with it.
        return b"\n".join(l.decode(self.codec, "ignore").encode("utf-8") for l in data.split(b"\n"))
