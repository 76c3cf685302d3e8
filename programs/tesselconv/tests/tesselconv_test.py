#!/usr/bin/env python3
"""Runs the built tesselconv on files and pipes: conversions, streaming of
large input, statuses and messages."""
import os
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
        cases = [("UTF-16LE", "utf-16-le"), ("UTF-16BE", "utf-16-be"), ("utf16", "utf-16-be"),
                 ("UTF-32", "utf-32-be"), ("UTF-32LE", "utf-32-le")]
        for name, pycodec in cases:
            with self.subTest(name=name):
                r = run(["-f", "utf8", "-t", name], text)
                self.assertEqual(r.returncode, 0, r.stderr)
                want = SAMPLE.encode(pycodec)
                if name.upper().startswith("UTF-32"):  # written after a byte-order mark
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
        r = run(["-f", "UTF-8", "-t", "UTF-8"], b"abc\xe3\x81")
        self.assertEqual((r.returncode, r.stdout), (1, b"abc"))
        self.assertIn(b"2 malformed input bytes skipped (first at byte offset 3)", r.stderr)

    def test_unrepresentable_characters(self):
        # U+110000 exists in UTF-8's six-byte forms but not in UTF-16.
        data = b"a\xf4\x90\x80\x80b\xf4\x90\x80\x80"
        r = run(["-f", "UTF-8", "-t", "UTF-16LE"], data)
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stdout, "ab".encode("utf-16-le"))
        self.assertEqual(r.stderr.decode(),
                         "tesselconv: standard input: 2 characters not representable in UTF-16LE "
                         "(first at byte offset 1)\n")
        r = run(["-c", "-f", "UTF-8", "-t", "UTF-16LE"], data)
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, "ab".encode("utf-16-le"), b""))

    def test_usage_errors(self):
        cases = [
            (["-f", "NOPE", "-t", "UTF-8"], "tesselconv: unknown encoding 'NOPE' (tesselconv -l lists them)\n"),
            (["-f", "UTF-8", "-t", "klingon"], "tesselconv: unknown encoding 'klingon' (tesselconv -l lists them)\n"),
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
        r = run(["-x"])
        self.assertEqual(r.returncode, 2)
        self.assertIn(b"usage:", r.stderr)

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


if __name__ == "__main__":
    PROG = sys.argv.pop(1)
    unittest.main()
