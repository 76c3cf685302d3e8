#!/usr/bin/env python3
"""qrun inside a real terminal emulator: tmux runs it on a fixed-size window,
keys go in with send-keys, and the screen comes back with capture-pane.

Usage: qrun_tmux_test.py QRUN. Exits 77 (skipped) when tmux is missing.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

QRUN = os.path.abspath(sys.argv[1])
SOCKET = f"qrun-test-{os.getpid()}"
failures = []


def tmux(*args, check=True):
    return subprocess.run(["tmux", "-L", SOCKET, "-f", "/dev/null", *args],
                          capture_output=True, text=True, check=check)


def screen(name):
    return tmux("capture-pane", "-p", "-t", name, check=False).stdout


def wait_for(name, text, seconds=8.0):
    end = time.time() + seconds
    while time.time() < end:
        s = screen(name)
        if text in s:
            return s
        time.sleep(0.05)
    return None


TMP = None


def start(name, script, width=80, height=24):
    """Runs a shell script in a new window; the window stays for reading."""
    path = os.path.join(TMP, name + ".sh")
    with open(path, "w") as f:
        f.write(script + "\n")
    # Under AddressSanitizer, freed memory is not held back, so that the
    # memory figure shows what the program keeps.
    asan = os.environ.get("ASAN_OPTIONS", "") + ":quarantine_size_mb=0"
    tmux("new-session", "-d", "-s", name, "-x", str(width), "-y", str(height),
         f"env LANG=C.UTF-8 LC_ALL=C.UTF-8 ASAN_OPTIONS={asan} sh {path}; sleep 60")


def stop(name):
    tmux("kill-session", "-t", name, check=False)


def check(what, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)
        if detail:
            print("     " + detail.replace("\n", "\n     "))


def main():
    if not shutil.which("tmux"):
        print("skip: tmux is not installed (make test installs it)")
        return 77
    global TMP
    tmp = TMP = tempfile.mkdtemp(prefix="qrun-test-")
    # A session that lives through the whole run, so that the tmux server
    # does not exit (and race the next start) each time a case's session ends.
    tmux("new-session", "-d", "-s", "keeper", "sleep 600")
    try:
        run_cases(tmp)
    finally:
        tmux("kill-server", check=False)
        shutil.rmtree(tmp, ignore_errors=True)
    print(f"{len(failures)} failure(s)")
    return 1 if failures else 0


def write(tmp, name, data):
    path = os.path.join(tmp, name)
    with open(path, "wb") as f:
        f.write(data)
    return path


def run_cases(tmp):
    q = QRUN
    # Programs writing their own encoding show UTF-8 on the screen.
    shows = [
        ("EUC-JP", "日本語 かな", "euc-jp"),
        ("SHIFT_JIS", "表示する漢字", "shift_jis"),
        ("BIG5", "中文字", "big5"),
        ("KOI8-R", "Привет, мир", "koi8-r"),
    ]
    for enc, text, codec in shows:
        path = write(tmp, enc + ".txt", ("[" + text + "]\n").encode(codec))
        name = "show-" + enc.lower()
        start(name, f"{q} -e {enc} -- cat {path}")
        got = wait_for(name, "[" + text + "]")
        check(f"{enc} output shows as UTF-8", got is not None, screen(name))
        stop(name)

    # Invalid bytes are shown, and do not break a colour sequence after them.
    path = write(tmp, "broken.big5", b"a\xffb\x1b[1mc\x1b[m\n")
    start("broken", f"{q} -e BIG5 -- cat {path}")
    got = wait_for("broken", "a\ufffdbc")
    check("an invalid byte shows as U+FFFD", got is not None, screen("broken"))
    stop("broken")

    # Keys typed in UTF-8 reach the child in its encoding.
    start("keys", f"{q} -e EUC-JP -- sh -c 'head -n 1 | od -An -tx1'")
    time.sleep(0.3)
    tmux("send-keys", "-t", "keys", "かな", "Enter")
    got = wait_for("keys", "a4 ab a4 ca 0a")
    check("typed kana reach the child as EUC-JP", got is not None, screen("keys"))
    stop("keys")

    # The window size, and a later change of it, reach the child.
    start("size", f"{q} -- sh -c 'stty size; read x; stty size'", 80, 24)
    first = wait_for("size", "24 80")
    tmux("resize-window", "-t", "size", "-x", "90", "-y", "20")
    time.sleep(0.3)
    tmux("send-keys", "-t", "size", "Enter")
    second = wait_for("size", "20 90")
    check("the window size reaches the child, and its change too",
          first is not None and second is not None, screen("size"))
    stop("size")

    # The outer terminal is sane after every way the child or qrun can end.
    endings = [
        ("the child exits", f"{q} -- sh -c 'exit 3'", "rc=3", None),
        ("the child is killed", f"{q} -- sh -c 'kill -9 $$'", "rc=137", None),
        ("qrun gets SIGTERM", f"{q} -- sleep 100", "rc=143", "TERM"),
    ]
    for i, (what, cmd, want, sig) in enumerate(endings):
        before = os.path.join(tmp, f"before{i}")
        after = os.path.join(tmp, f"after{i}")
        pidfile = os.path.join(tmp, f"pid{i}")
        name = f"end{i}"
        launch = f'sh -c "echo \\$\\$ > {pidfile}; exec {cmd}"' if sig else cmd
        start(name, f"stty -a > {before}\n{launch}\necho rc=$?; stty -a > {after}")
        if sig:
            end = time.time() + 5
            while not os.path.exists(pidfile) and time.time() < end:
                time.sleep(0.05)
            time.sleep(0.3)
            with open(pidfile) as f:
                os.kill(int(f.read()), getattr(__import__("signal"), "SIG" + sig))
        got = wait_for(name, want)
        time.sleep(0.2)
        same = (os.path.exists(before) and os.path.exists(after)
                and open(before).read() == open(after).read())
        check(f"{what}: status {want[3:]}, terminal settings restored",
              got is not None and same, screen(name))
        stop(name)

    # A flood of output: memory stays flat.
    big = write(tmp, "big.euc", ("日本語のテキスト " * 40 + "\n").encode("euc-jp") * 20000)
    pidfile = os.path.join(tmp, "flood.pid")
    start("flood", f"echo $$ > {pidfile}; exec {q} -e EUC-JP -- sh -c 'cat {big}; echo DONE; sleep 3'")
    got = wait_for("flood", "DONE", 60)
    hwm = None
    try:
        with open(pidfile) as f:
            pid = int(f.read())
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    hwm = int(line.split()[1])
    except (OSError, ValueError):
        pass
    size_mb = os.path.getsize(big) // (1 << 20)
    check(f"{size_mb} MB of output pass with flat memory (peak {hwm} kB)",
          got is not None and hwm is not None and hwm < 32 * 1024, screen("flood"))
    stop("flood")

    # Input methods: keys through the plug-in, commits reach the child in its
    # encoding, the status on the last line.
    home = os.path.join(tmp, "home")
    os.makedirs(home, exist_ok=True)
    start("kbd", f"HOME={home} {q} -m kbd:arabic -- sh -c 'stty size; head -n 1 | od -An -tx1'",
          60, 10)
    rows = wait_for("kbd", "9 60")
    check("with an input method the child gets all rows but the last", rows is not None,
          screen("kbd"))
    tmux("send-keys", "-t", "kbd", "C-Space")
    shown = wait_for("kbd", "Arabic")
    tmux("send-keys", "-t", "kbd", "hello")
    echoed = wait_for("kbd", "اثممخ")
    tmux("send-keys", "-t", "kbd", "C-Space", "Enter")
    got = wait_for("kbd", "d8 a7 d8 ab d9 85 d9 85 d8 ae 0a")
    check("kbd:arabic: status shown, Arabic typed reaches the child",
          shown is not None and echoed is not None and got is not None
          and "Arabic" not in screen("kbd"), screen("kbd"))
    stop("kbd")

    dictionary = "/usr/share/skk/SKK-JISYO.L"
    if os.path.exists(dictionary):
        start("skk", f"HOME={home} {q} -e EUC-JP -m skk:{dictionary} -- "
                     "sh -c 'head -n 1 | od -An -tx1'", 60, 10)
        time.sleep(0.3)
        tmux("send-keys", "-t", "skk", "C-Space")
        tmux("send-keys", "-t", "skk", "Kanji")
        reading = wait_for("skk", "かんじ")
        tmux("send-keys", "-t", "skk", "Space")
        candidate = wait_for("skk", "漢字 [1/")
        tmux("send-keys", "-t", "skk", "Enter")
        time.sleep(0.2)
        tmux("send-keys", "-t", "skk", "Enter")
        got = wait_for("skk", "b4 c1 bb fa 0a")
        check("skk: romaji and Space give 漢字, committed to the child as EUC-JP",
              reading is not None and candidate is not None and got is not None, screen("skk"))
        stop("skk")

        # qrun ended while a candidate is shown: the last row is given back
        # empty, not left with the plug-in's last painting.
        pidfile = os.path.join(tmp, "skk-end.pid")
        start("skk-end", f'sh -c "echo \\$\\$ > {pidfile}; exec env HOME={home} {q} -e EUC-JP '
                         f'-m skk:{dictionary} -- sleep 100"\necho rc=$?', 60, 10)
        time.sleep(0.3)
        tmux("send-keys", "-t", "skk-end", "C-Space")
        tmux("send-keys", "-t", "skk-end", "Kanji")
        wait_for("skk-end", "かんじ")
        tmux("send-keys", "-t", "skk-end", "Space")
        candidate = wait_for("skk-end", "[1/")
        if os.path.exists(pidfile):
            with open(pidfile) as f:
                os.kill(int(f.read()), signal.SIGTERM)
        ended = wait_for("skk-end", "rc=143")
        time.sleep(0.2)
        check("qrun ended while converting: the last row is left empty",
              candidate is not None and ended is not None and "[1/" not in screen("skk-end"),
              screen("skk-end"))
        stop("skk-end")

        # A user dictionary that cannot be saved (HOME under /proc): the
        # plug-in's message at exit comes after the terminal is restored, so
        # the shell's next line starts in the first column.
        start("skk-save", f"HOME=/proc/self {q} -e EUC-JP -m skk:{dictionary} -- "
                          "sh -c 'head -n 1 >/dev/null'\necho rc=$?", 60, 10)
        time.sleep(0.3)
        tmux("send-keys", "-t", "skk-save", "C-Space")
        tmux("send-keys", "-t", "skk-save", "Kanji")
        wait_for("skk-save", "かんじ")
        tmux("send-keys", "-t", "skk-save", "Space")
        wait_for("skk-save", "[1/")
        tmux("send-keys", "-t", "skk-save", "Enter")
        time.sleep(0.2)
        tmux("send-keys", "-t", "skk-save", "Enter")
        shown = wait_for("skk-save", "rc=0")
        lines = shown.split("\n") if shown else []
        check("a message at exit is written on the restored terminal",
              any("skk-jisyo" in l for l in lines) and "rc=0" in lines, screen("skk-save"))
        stop("skk-save")
    else:
        print(f"skip skk: {dictionary} is not installed (make test installs skkdic)")

    # Bad input, without a terminal.
    for args, what in [(["-e", "NO-SUCH-ENCODING", "--", "true"], "unknown encoding"),
                       (["-m", "nosuch", "--", "true"], "unknown input method"),
                       (["-m", "kbd:klingon", "--", "true"], "unknown argument of an input method"),
                       (["--toggle=F5", "-m", "kbd", "--", "true"], "unknown toggle key"),
                       (["-x", "--", "true"], "unknown option"),
                       (["--encoding"], "option without its argument"),
                       ([], "no command")]:
        r = subprocess.run([q, *args], capture_output=True, text=True)
        check(f"{what}: status 2 and a message",
              r.returncode == 2 and r.stderr.startswith("qrun: ")
              and r.stderr.count("\n") == 1, r.stderr)

    # Keys from a pipe: when they end, the child reads an end of file, also
    # after a last line without its line feed.
    for data in ["one\ntwo\n", "one\ntwo"]:
        try:
            r = subprocess.run([q, "--", "sh", "-c", "cat >/dev/null; echo END"], input=data,
                               capture_output=True, text=True, timeout=10)
            ok, detail = r.returncode == 0 and "END" in r.stdout, r.stdout + r.stderr
        except subprocess.TimeoutExpired:
            ok, detail = False, "qrun still runs after 10 s"
        check(f"input from a pipe ends ({data!r}): the child sees its end", ok, detail)


if __name__ == "__main__":
    sys.exit(main())
