#!/usr/bin/env python3
"""Runs the built tesselconv on files and pipes: conversions, streaming of
large input, statuses and messages."""
import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

PROG = None
SAMPLE = "Grüße, Καλημέρα, Здравствуйте, こんにちは, 안녕하세요, 你好, مرحبا, नमस्ते, 😀\n"


def run(args, data=b"", **kw):
    return subprocess.run([PROG] + args, input=data, capture_output=True, **kw)


class Conversions(unittest.TestCase):
    def test_round_trips_match_python_codecs(self):
        text = SAMPLE.encode("utf-8")
        cases = [("UTF-16LE", "utf-16-le"), ("UTF-16BE", "utf-16-be"), ("utf16", "utf-16-le"),
                 ("UTF-32", "utf-32-le"), ("UTF-32LE", "utf-32-le")]
        for name, pycodec in cases:
            with self.subTest(name=name):
                r = run(["-f", "utf8", "-t", name], text)
                self.assertEqual(r.returncode, 0, r.stderr)
                want = SAMPLE.encode(pycodec)
                if name in ("UTF-32", "utf16"):  # written after a byte-order mark
                    want = "\ufeff".encode(pycodec) + want
                self.assertEqual(r.stdout, want)
                back = run(["-f", name, "-t", "UTF-8"], r.stdout)
                self.assertEqual(back.returncode, 0, back.stderr)
                self.assertEqual(back.stdout, text)

    def test_names_ignore_case_and_punctuation(self):
        for spelling in ["UTF-8", "utf8", "Utf_8", "u.t.f-8"]:
            r = run(["-f", spelling, "-t", "UTF_16le"], b"A")
            self.assertEqual((r.returncode, r.stdout), (0, b"A\x00"), spelling)

    def test_files_output_and_stdin_dash(self):
        with tempfile.TemporaryDirectory() as d:
            a, b, out = (os.path.join(d, n) for n in ("a", "b", "out"))
            with open(a, "wb") as f:
                f.write("α".encode())
            with open(b, "wb") as f:
                f.write("β".encode())
            r = run(["-f", "UTF-8", "-t", "UTF-16BE", "-o", out, a, "-", b], "γ".encode())
            self.assertEqual(r.returncode, 0, r.stderr)
            with open(out, "rb") as f:
                self.assertEqual(f.read(), "αγβ".encode("utf-16-be"))
            # An output that is also the input is read whole before it is replaced.
            r = run(["-f", "UTF-16BE", "-t", "UTF-8", "-o", out, out])
            self.assertEqual(r.returncode, 0, r.stderr)
            with open(out, "rb") as f:
                self.assertEqual(f.read(), "αγβ".encode())
            # Through a symbolic link the file it points to is replaced.
            link = os.path.join(d, "link")
            os.symlink(out, link)
            r = run(["-f", "UTF-8", "-t", "UTF-16LE", "-o", link], "δ".encode())
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertTrue(os.path.islink(link))
            with open(out, "rb") as f:
                self.assertEqual(f.read(), "δ".encode("utf-16-le"))
            self.assertEqual(sorted(os.listdir(d)), ["a", "b", "link", "out"])  # no temporary left

    def test_large_input_through_a_pipe(self):
        # Several chunks, with characters straddling every chunk boundary.
        text = ("x" + SAMPLE) * 9000
        data = text.encode("utf-8")
        r = run(["-f", "UTF-8", "-t", "UTF-16LE"], data)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout, text.encode("utf-16-le"))

    def test_list(self):
        r = run(["-l"])
        self.assertEqual(r.returncode, 0)
        out = r.stdout.decode()
        for name in ["UTF-8", "UTF-16", "UTF-16LE", "UTF-16BE", "UTF-32", "UTF-32LE", "UTF-32BE"]:
            self.assertIn("\n" + name + " ", "\n" + out)
        self.assertIn("UTF8", out)


class Problems(unittest.TestCase):
    def test_malformed_input_reported_with_offset(self):
        data = b"ok \xe3\x41 \xc0\x80 end"
        r = run(["-f", "UTF-8", "-t", "UTF-16BE"], data)
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stdout, "ok A  end".encode("utf-16-be"))
        self.assertEqual(r.stderr.decode(),
                         "tesselconv: standard input: 3 malformed input bytes skipped (first at byte offset 3)\n")
        r = run(["-c", "-f", "UTF-8", "-t", "UTF-16BE"], data)
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        self.assertEqual(r.stdout, "ok A  end".encode("utf-16-be"))

    def test_dropping_gives_the_bytes_of_the_reporting_mode(self):
        # With -c the converter reads the parser itself (and takes its fast
        # paths); it must write what the reporting mode writes, across the
        # chunk boundaries of a large input with broken bytes in it.
        text = ("日本語のテキスト、漢字とかな。Русский текст. 中文文本。한국어 ".encode("utf-8") * 3000
                + b"\xff\xc0\x80" + SAMPLE.encode("utf-8")) * 4
        for enc in ["EUC-JP", "SHIFT_JIS", "GBK", "EUC-KR", "KOI8-R", "ISO-2022-JP"]:
            with self.subTest(enc=enc):
                report = run(["-f", "UTF-8", "-t", enc], text)
                drop = run(["-c", "-f", "UTF-8", "-t", enc], text)
                self.assertEqual(report.returncode, 1)
                self.assertEqual((drop.returncode, drop.stderr), (0, b""))
                self.assertEqual(drop.stdout, report.stdout)
                back_report = run(["-f", enc, "-t", "UTF-8"], report.stdout + b"\x8e\xff")
                back_drop = run(["-c", "-f", enc, "-t", "UTF-8"], report.stdout + b"\x8e\xff")
                self.assertEqual(back_drop.returncode, 0)
                self.assertEqual(back_drop.stdout, back_report.stdout)

    def test_truncated_end_is_malformed(self):
        # A cut character at the end is skipped; what follows a lead that
        # nothing can complete (a line's end) is read on its own, not lost.
        cases = [(b"abc\xe3\x81", b"abc", 2), (b"caf\xe9\n", b"caf\n", 1),
                 (b"x\xf0\x9f\n", b"x\n", 2), (b"x\xe3\x81\r\n", b"x\r\n", 2)]
        for data, out, skipped in cases:
            for to in ["UTF-8", "UTF-16LE", "ISO-8859-1"]:
                with self.subTest(data=data, to=to):
                    r = run(["-f", "UTF-8", "-t", to], data)
                    self.assertEqual((r.returncode, r.stdout), (1, out.decode().encode(to)))
                    self.assertIn(b"%d malformed input byte" % skipped, r.stderr)

    def test_unrepresentable_characters(self):
        data = "aé€b€".encode()
        for to, out in [("ISO-8859-1", b"a\xe9b"), ("UTF-16LE", None)]:
            with self.subTest(to=to):
                r = run(["-f", "UTF-8", "-t", to], data)
                if out is None:  # UTF-16 holds every scalar value
                    self.assertEqual((r.returncode, r.stderr), (0, b""))
                    continue
                self.assertEqual((r.returncode, r.stdout), (1, out))
                self.assertEqual(r.stderr.decode(),
                                 "tesselconv: standard input: 2 characters not representable in ISO-8859-1 "
                                 "(first at byte offset 3)\n")
                r = run(["-c", "-f", "UTF-8", "-t", to], data)
                self.assertEqual((r.returncode, r.stdout, r.stderr), (0, out, b""))

    def test_bytes_dropped_inside_the_decoders_are_reported(self):
        # (encoding, input, output, bytes lost, offset of the first)
        cases = [
            ("EUC-JP", b"A\xa4B", b"AB", 1, 1),                      # a lone lead before ASCII
            ("EUC-JP", b"A\xa0\xa4\xa2", "Aあ".encode(), 1, 1),       # A0 under a 94^n set in GR
            ("ISO-2022-JP", b"\x1b$B\x24\n\x24\x22", "\nあ".encode(), 1, 3),  # a stray byte before a LF
            ("ISO-2022-JP", b"a\x1b(\x01b", b"ab", 3, 1),             # a broken escape sequence
            ("ISO-2022-JP", b"a\xb1b", b"ab", 1, 1),                  # GR with nothing invoked
            ("EUC-TW", b"\x8e\xa9\xa1\xa1A", b"A", 4, 0),             # SS2 with a plane byte it has no set for
            ("SHIFT_JISX0213", b"a\xfd\x41b", b"ab", 2, 1),          # a code outside the encoding
            ("UTF-16LE", b"A\x00\x00\xd8B\x00", b"AB", 2, 2),        # a lone surrogate
            ("UTF-8", b"a\xed\xa0\x80b", b"ab", 3, 1),                # an encoded surrogate
            ("UTF-8", b"a\xc3\xc3b", b"ab", 2, 1),                    # a lead where a continuation belongs
            ("UTF-8", b"a\xe6\x97\xc3\xa9", "aé".encode(), 2, 1),     # the same inside a cut character
        ]
        for enc, data, out, lost, first in cases:
            with self.subTest(enc=enc, data=data):
                r = run(["-f", enc, "-t", "UTF-8"], data)
                self.assertEqual((r.returncode, r.stdout), (1, out), r.stderr)
                self.assertEqual(r.stderr.decode(),
                                 "tesselconv: standard input: %d malformed input byte%s skipped "
                                 "(first at byte offset %d)\n" % (lost, "" if lost == 1 else "s", first))
                r = run(["-c", "-f", enc, "-t", "UTF-8"], data)
                self.assertEqual((r.returncode, r.stdout, r.stderr), (0, out, b""))

    def test_offsets_across_chunks_and_files(self):
        # The first loss lies in the second 64 KiB chunk, and each input
        # counts from its own start.
        data = b"x" * 70000 + b"\xa4B"
        with tempfile.TemporaryDirectory() as d:
            a = os.path.join(d, "a")
            with open(a, "wb") as f:
                f.write(data)
            r = run(["-f", "EUC-JP", "-t", "UTF-8", a, "-"], b"ok\xa4\n")
            self.assertEqual(r.returncode, 1)
            self.assertEqual(r.stdout, b"x" * 70000 + b"Bok\n")
            self.assertEqual(r.stderr.decode(),
                             "tesselconv: %s: 1 malformed input byte skipped (first at byte offset 70000)\n"
                             "tesselconv: standard input: 1 malformed input byte skipped "
                             "(first at byte offset 2)\n" % a)

    def test_usage_errors(self):
        cases = [
            (["-f", "LATIN-1X", "-t", "UTF-8"],
             "tesselconv: unknown encoding 'LATIN-1X' (nearest: ISO-8859-1; tesselconv -l lists them)\n"),
            (["-f", "UTF-8", "-t", "KOI8-Q//IGNORE"],
             "tesselconv: unknown encoding 'KOI8-Q' (nearest: KOI8-R; tesselconv -l lists them)\n"),
            (["-f", "UTF-8", "-t", "UTF-8//FOO"],
             "tesselconv: unknown suffix '//FOO' in 'UTF-8//FOO' (IGNORE and TRANSLIT are known)\n"),
            (["-x"], "tesselconv: unknown option -x (tesselconv --help lists the options)\n"),
            (["--nope"], "tesselconv: unknown option '--nope' (tesselconv --help lists the options)\n"),
            (["-f"], "tesselconv: option -f needs an argument (tesselconv --help lists the options)\n"),
            (["--to-code"], "tesselconv: option '--to-code' needs an argument (tesselconv --help lists the options)\n"),
            (["-f", "UTF-8", "-t", "UTF-8", "/nonexistent/file"],
             "tesselconv: cannot open '/nonexistent/file': No such file or directory\n"),
            (["-f", "UTF-8", "-t", "UTF-8", "-o", "/nonexistent/dir/out"],
             "tesselconv: cannot open output '/nonexistent/dir/out': No such file or directory\n"),
        ]
        for args, msg in cases:
            with self.subTest(args=args):
                r = run(args, b"x")
                self.assertEqual(r.returncode, 2)
                self.assertEqual(r.stderr.decode(), msg)

    def test_unreadable_input_does_not_stop_the_others(self):
        with tempfile.TemporaryDirectory() as d:
            good = os.path.join(d, "good")
            with open(good, "wb") as f:
                f.write(b"fine")
            r = run(["-f", "UTF-8", "-t", "UTF-8", os.path.join(d, "missing"), good])
            self.assertEqual((r.returncode, r.stdout), (2, b"fine"))
            r = run(["-f", "UTF-8", "-t", "UTF-8", d])  # a directory cannot be read
            self.assertEqual(r.returncode, 2)
            self.assertIn(b"cannot read", r.stderr)

    def test_write_error(self):
        if not os.path.exists("/dev/full"):
            self.skipTest("no /dev/full")
        r = run(["-f", "UTF-8", "-t", "UTF-8", "-o", "/dev/full"], b"data")
        self.assertEqual(r.returncode, 2)
        self.assertEqual(r.stderr.decode(), "tesselconv: cannot write to '/dev/full': No space left on device\n")


ICONV = shutil.which("iconv")

# Names iconv accepts, with a text each encoding holds and on whose mapping
# iconv and libtessel agree.
NAMED = [
    (["ASCII", "US-ASCII", "ANSI_X3.4-1968", "ansi_x3.4-1986", "ISO646-US", "CSASCII", "us"], "plain text 123\n"),
    (["UTF-8", "utf8", "ISO-10646/UTF-8", "ISO-10646/UTF8"], SAMPLE),
    (["ISO-8859-1", "CP819", "IBM819", "ISO_8859-1:1987", "ISO_8859-1", "LATIN1", "l1", "8859_1", "CSISOLATIN1"],
     "Grüße, café, ¿año?\n"),
    (["ISO-8859-2", "LATIN2", "ISO_8859-2:1987"], "Žluťoučký kůň\n"),
    (["ISO-8859-5", "CYRILLIC", "ISO_8859-5:1988"], "Здравствуйте\n"),
    (["ISO-8859-7", "GREEK", "ELOT_928", "ECMA-118"], "Καλημέρα\n"),
    (["ISO-8859-15", "LATIN-9", "ISO_8859-15:1998"], "prix 10 €\n"),
    (["CP1252", "MS-ANSI", "WINDOWS-1252"], "café “quoted” – 10 €\n"),
    (["CP1251", "MS-CYRL", "WINDOWS-1251"], "Здравствуйте\n"),
    (["CP1250", "MS-EE"], "Žluťoučký kůň\n"),
    (["CP1253", "MS-GREEK"], "Καλημέρα\n"),
    (["CP1254", "MS-TURK"], "Günaydın, İstanbul\n"),
    (["CP1255", "MS-HEBR"], "שלום\n"),
    (["CP1256", "MS-ARAB"], "مرحبا\n"),
    (["CP1257", "WINBALTRIM"], "Labas rytas, ąčęėįšųūž\n"),
    (["KOI8-R", "CSKOI8R", "koi8r"], "Здравствуйте\n"),
    (["KOI8-U", "KOI8U"], "Добрий день, ґанок, їжак\n"),
    (["EUC-JP", "EUCJP", "UJIS", "CSEUCPKDFMTJAPANESE"], "日本語のテキスト、カタカナ。\n"),
    (["SHIFT_JIS", "SJIS", "MS_KANJI", "CSSHIFTJIS", "CP932", "WINDOWS-31J", "MS932"], "日本語のテキスト、カタカナ。\n"),
    (["ISO-2022-JP", "CSISO2022JP", "ISO2022JP"], "日本語のテキスト、カタカナ。\n"),
    (["EUC-KR", "EUCKR", "CSEUCKR"], "안녕하세요\n"),
    (["UHC", "CP949"], "안녕하세요, 똠방각하\n"),
    (["EUC-CN", "GB2312", "CN-GB", "CSGB2312"], "中文文本\n"),
    (["GBK", "CP936", "MS936", "WINDOWS-936"], "中文文本，繁體\n"),
    (["GB18030"], "中文文本，繁體\n"),
    (["BIG5", "BIG-5", "BIG-FIVE", "CN-BIG5", "CP950"], "中文文本，繁體\n"),
    (["UTF-16LE", "UTF16LE"], SAMPLE),
    (["UTF-16BE", "UTF16BE"], SAMPLE),
    (["UTF-16", "UTF16"], SAMPLE),
    (["UTF-32", "UTF32"], SAMPLE),
    (["UTF-32LE", "UTF32LE", "UCS-4LE"], SAMPLE),
    (["UTF-32BE", "UCS-4", "UCS4", "UCS-4BE", "ISO-10646/UCS4"], SAMPLE),
    (["TIS-620", "TIS620", "TIS620-0"], "สวัสดี\n"),
    (["VISCII"], "Tiếng Việt\n"),
]


def iconv(args, data=b""):
    return subprocess.run([ICONV] + args, input=data, capture_output=True)


@unittest.skipUnless(ICONV, "iconv(1) is not installed")
class AgainstIconv(unittest.TestCase):
    def same(self, args, data, status=None):
        ours, theirs = run(args, data), iconv(args, data)
        if len(ours.stdout) > 4096 and ours.stdout != theirs.stdout:  # no diff of megabytes
            i = next((i for i, (a, b) in enumerate(zip(ours.stdout, theirs.stdout)) if a != b),
                     min(len(ours.stdout), len(theirs.stdout)))
            self.fail("%s: differs from iconv at byte %d" % (args, i))
        self.assertEqual(ours.stdout, theirs.stdout, args)
        self.assertEqual(ours.returncode, theirs.returncode if status is None else status, (args, ours.stderr))
        return ours

    def test_every_listed_name_both_ways(self):
        for names, text in NAMED:
            encoded = iconv(["-f", "UTF-8", "-t", names[0]], text.encode()).stdout
            self.assertTrue(encoded, names[0])
            for name in names:
                with self.subTest(name=name):
                    self.same(["-f", "UTF-8", "-t", name], text.encode())
                    self.same(["--from-code=" + name, "--to-code=UTF-8"], encoded)

    def test_iso8859_byte_for_byte(self):
        # Colour codes, shifts, single shifts, C1 bytes and a designation in
        # ISO 8859 text come out as iconv gives them; the ISO 2022 reading
        # keeps its own name.
        data = b"a\x1b[31mred\x1b[0m \x9b1m \x8e\xe9 \x8f\xe0 \x0e\x0f \x1b$B\x30\x21 \x1b(B \xe9\n"
        for part in ["1", "2", "5", "7", "15"]:
            with self.subTest(part=part):
                self.same(["-f", "ISO-8859-" + part, "-t", "UTF-8"], data)
                self.same(["-f", "ISO_8859-" + part, "-t", "UTF-16LE"], data * 3000)
        r = run(["-f", "ISO-2022-8859-1", "-t", "UTF-8"], b"\x1b$B\x30\x21\x1b(Ba\xe9")
        self.assertEqual((r.returncode, r.stdout), (0, "亜aé".encode()))

    def test_jisx0213_letters_and_marks_across_chunks(self):
        # A letter and its combining mark are one code in the JIS X 0213
        # encodings (か U+309A is A4 F7); lines of varied length put pairs
        # on every side of the 64 KiB chunk boundaries, and a file of one
        # pair a line converts back byte for byte.
        line = "か゚き゚ㇷ゚˩˥æ̀ɚ́ト゚"
        text = "".join(line[: 1 + i % len(line)] + "x" * (i % 7) + "\n" for i in range(40000))
        for enc in ["EUC-JISX0213", "SHIFT_JISX0213"]:
            with self.subTest(enc=enc):
                r = self.same(["-f", "UTF-8", "-t", enc], text.encode())
                # (Not beside iconv: glibc's EUC-JISX0213 reader, given this
                # file, writes U+0300 without end after 32 KiB of output.)
                back = run(["-f", enc, "-t", "UTF-8"], r.stdout)
                self.assertEqual(back.returncode, 0, back.stderr)
                self.assertTrue(back.stdout == text.encode(), "read back differs")
                pairs = iconv(["-f", "UTF-8", "-t", enc], "か゚\nき゚\nㇷ゚\n˩˥\næ̀\nɚ́\nト゚\n".encode()).stdout
                back = run(["-f", "UTF-8", "-t", enc], run(["-f", enc, "-t", "UTF-8"], pairs).stdout)
                self.assertEqual((back.returncode, back.stdout), (0, pairs))

    def test_stateful_outputs_end_in_the_initial_state(self):
        # As iconv writes them; read back (also concatenated) with nothing
        # reported, the closing sequence included.
        cases = [("ISO-2022-JP", "a日本"), ("ISO-2022-JP-2", "a日本"), ("ISO-2022-KR", "a안녕"),
                 ("ISO-2022-CN", "a中文")]
        for enc, text in cases:
            with self.subTest(enc=enc):
                out = self.same(["-f", "UTF-8", "-t", enc], text.encode()).stdout
                for data, want in ((out, text), (out + out, text + text)):
                    back = self.same(["-f", enc, "-t", "UTF-8"], data)
                    self.assertEqual((back.stdout.decode(), back.stderr), (want, b""))
        for enc, text, closing in (("HZ", "a中文", b"~}"), ("ISO-2022-JP-3", "a日本", b"\x1b(B"),
                                   ("COMPOUND_TEXT", "aЖ", b"\x1b-A")):
            with self.subTest(enc=enc):
                r = run(["-f", "UTF-8", "-t", enc], text.encode())
                self.assertTrue(r.stdout.endswith(closing), r.stdout)
                back = run(["-f", enc, "-t", "UTF-8"], r.stdout * 2)
                self.assertEqual((back.returncode, back.stdout.decode(), back.stderr), (0, text * 2, b""))
        # A stream cut after a single shift or inside a sequence is still
        # malformed; so is a cut UTF-16 unit.
        for enc, data in (("EUC-JP", b"a\x8e"), ("ISO-2022-JP", b"a\x1b$"), ("UTF-16BE", b"\x00a\x00")):
            with self.subTest(enc=enc):
                r = run(["-f", enc, "-t", "UTF-8"], data)
                self.assertEqual((r.returncode, r.stdout), (1, b"a"))
                self.assertIn(b"malformed input byte", r.stderr)

    def test_suffixes(self):
        text = "aЖb €\n".encode()
        # //IGNORE drops what the target cannot hold, as -c does; iconv writes
        # the same bytes but exits 1 where tesselconv -c exits 0.
        self.same(["-f", "UTF-8", "-t", "ISO-8859-1//IGNORE"], text, status=0)
        self.same(["-c", "-f", "UTF-8", "-t", "ISO-8859-1"], text)
        self.same(["-f", "UTF-8//IGNORE", "-t", "ISO-8859-15"], "a €\n".encode())
        self.same(["-f", "utf-8", "-t", "latin1//TRANSLIT"], "abc é\n".encode())
        # //TRANSLIT without a transliteration: dropped, with a note, status 0.
        r = run(["-f", "UTF-8", "-t", "ISO-8859-1//TRANSLIT"], text)
        self.assertEqual((r.returncode, r.stdout), (0, b"ab \n"))
        self.assertEqual(r.stderr.decode(), "tesselconv: standard input: 2 characters not representable in "
                         "ISO-8859-1 dropped (first at byte offset 1; no transliteration)\n")
        r = run(["-f", "UTF-8", "-t", "ISO-8859-1//TRANSLIT//IGNORE"], text)
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, b"ab \n", b""))
        r = run(["-f", "UTF-8", "-t", "ISO-8859-1//translit,ignore"], text)
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, b"ab \n", b""))

    def test_silent_keeps_the_status(self):
        for args in (["-s"], ["--silent"]):
            r = run(args + ["-f", "UTF-8", "-t", "KOI8-R"], "aéb".encode())
            self.assertEqual((r.returncode, r.stdout, r.stderr), (1, b"ab", b""))
            r = run(args + ["-f", "UTF-8", "-t", "UTF-16LE"], b"a\xffb")
            self.assertEqual((r.returncode, r.stderr), (1, b""))

    def test_dropping_agrees_with_iconv_c(self):
        data = "ok Ж \u00e9 日本".encode() + b" \xff\xfe end\n"
        for to in ["ISO-8859-1", "KOI8-R", "EUC-JP", "SHIFT_JIS", "ASCII", "UTF-16LE", "CP1252"]:
            for tail in [b"", b"caf\xe9\n", b"\xe6\x97\n"]:
                with self.subTest(to=to, tail=tail):
                    self.same(["-c", "-f", "UTF-8", "-t", to], data + tail)

    def test_help_version_list(self):
        for args in (["-?"], ["--help"]):
            r = run(args)
            self.assertEqual(r.returncode, 0)
            self.assertTrue(r.stdout.startswith(b"usage: tesselconv"))
        r = run(["--version"])
        self.assertEqual(r.returncode, 0)
        self.assertTrue(r.stdout.startswith(b"tesselconv "))
        r = run(["--list"])
        self.assertEqual(r.returncode, 0)
        listed = r.stdout.decode()
        for names, _ in NAMED:
            for name in names:
                self.assertIn(name.upper(), listed.upper())

    def test_full_disk_is_an_error(self):
        if not os.path.exists("/dev/full"):
            self.skipTest("no /dev/full")
        for args in (["-l"], ["--help"], ["--version"], ["-f", "UTF-8", "-t", "UTF-16"]):
            with self.subTest(args=args):
                with open("/dev/full", "wb") as full:
                    r = subprocess.run([PROG] + args, input=b"text", stdout=full, stderr=subprocess.PIPE)
                self.assertEqual(r.returncode, 2)
                self.assertEqual(r.stderr.decode(),
                                 "tesselconv: cannot write to 'standard output': No space left on device\n")


class OldOutputKept(unittest.TestCase):
    OLD = b"the old contents\n"

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.out = os.path.join(self.dir.name, "out")
        with open(self.out, "wb") as f:
            f.write(self.OLD)

    def tearDown(self):
        self.dir.cleanup()

    def assert_untouched(self):
        with open(self.out, "rb") as f:
            self.assertEqual(f.read(), self.OLD)
        self.assertEqual(os.listdir(self.dir.name), ["out"])  # no temporary file left

    def test_every_failure_keeps_the_old_file(self):
        missing = os.path.join(self.dir.name, "missing")
        cases = [
            ["-f", "NOPE", "-t", "UTF-8"],
            ["-f", "UTF-8", "-t", "NOPE"],
            ["-f", "UTF-8", "-t", "UTF-8//BAD"],
            ["-f", "UTF-8", "-t", "UTF-8", missing],
            ["-f", "UTF-8", "-t", "UTF-8", "-", missing],
            ["-f", "UTF-8", "-t", "UTF-8", self.dir.name],
            ["-f", "UTF-8", "-t", "UTF-8", "-", self.dir.name, "-"],
        ]
        for args in cases:
            with self.subTest(args=args):
                r = run(args + ["-o", self.out], b"new text")
                self.assertEqual(r.returncode, 2)
                self.assertTrue(r.stderr.startswith(b"tesselconv: "), r.stderr)
                self.assert_untouched()
                if ICONV and "//BAD" not in args[-1]:  # iconv fails too (it ignores unknown suffixes)
                    self.assertNotEqual(iconv(args, b"new text").returncode, 0)

    def test_write_error_keeps_the_old_file(self):
        def limit():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (4, 4))
        r = subprocess.run([PROG, "-f", "UTF-8", "-t", "UTF-8", "-o", self.out], input=b"much more than four bytes",
                           capture_output=True, preexec_fn=limit)
        self.assertEqual(r.returncode, 2)
        self.assertEqual(r.stderr.decode(), "tesselconv: cannot write to '%s': File too large\n" % self.out)
        self.assert_untouched()

    def test_signals_remove_the_temporary_file(self):
        for sig in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(sig=sig):
                p = subprocess.Popen([PROG, "-f", "UTF-8", "-t", "UTF-16LE", "-o", self.out], stdin=subprocess.PIPE,
                                     stderr=subprocess.PIPE)
                p.stdin.write(b"x" * 100000)
                p.stdin.flush()
                for _ in range(500):  # until the temporary file is there
                    if len(os.listdir(self.dir.name)) > 1:
                        break
                    subprocess.run(["sleep", "0.01"])
                self.assertEqual(len(os.listdir(self.dir.name)), 2)
                p.send_signal(sig)
                p.wait(10)
                p.stdin.close()
                p.stderr.close()
                self.assertEqual(p.returncode, -sig)
                self.assert_untouched()

    def test_links(self):
        # A hard link keeps the old contents (the name is given a new file);
        # a symbolic link, dangling or not, stays and its target is written.
        other = os.path.join(self.dir.name, "other")
        os.link(self.out, other)
        r = run(["-f", "UTF-8", "-t", "UTF-8", "-o", self.out], b"new")
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(self.out, "rb") as f:
            self.assertEqual(f.read(), b"new")
        with open(other, "rb") as f:
            self.assertEqual(f.read(), self.OLD)
        os.unlink(other)
        link = os.path.join(self.dir.name, "link")
        os.symlink("sub/target", link)
        os.mkdir(os.path.join(self.dir.name, "sub"))
        r = run(["-f", "UTF-8", "-t", "UTF-8", "-o", link], b"via a dangling link")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(os.path.islink(link))
        with open(os.path.join(self.dir.name, "sub", "target"), "rb") as f:
            self.assertEqual(f.read(), b"via a dangling link")
        self.assertEqual(sorted(os.listdir(self.dir.name)), ["link", "out", "sub"])
        self.assertEqual(os.listdir(os.path.join(self.dir.name, "sub")), ["target"])

    def test_malformed_input_still_replaces(self):
        # Status 1 is a finished run: everything convertible is written.
        r = run(["-f", "UTF-8", "-t", "UTF-8", "-o", self.out], b"a\xffb")
        self.assertEqual(r.returncode, 1)
        with open(self.out, "rb") as f:
            self.assertEqual(f.read(), b"ab")


class NameTable(unittest.TestCase):
    def test_names_and_aliases_are_distinct(self):
        # Compared without case and punctuation, no two spellings may meet.
        r = run(["-l"])
        seen = {}
        for line in r.stdout.decode().splitlines():
            name = line.split()[0]
            aliases = line[line.index("(") + 1:line.index(")")].split() if " (" in line else []
            for spelling in [name] + aliases:
                key = "".join(c for c in spelling.lower() if c.isalnum())
                self.assertEqual(seen.setdefault(key, name), name, spelling)


if __name__ == "__main__":
    PROG = sys.argv.pop(1)
    unittest.main()
