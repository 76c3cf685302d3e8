#!/usr/bin/env python3
"""qrun inside a real terminal emulator: tmux runs it on a fixed-size window,
keys go in with send-keys, and the screen comes back with capture-pane.

Usage: qrun_tmux_test.py QRUN [SSHD_SETUP]. Exits 77 (skipped) when tmux is
missing. With SSHD_SETUP (the script that prepares a private sshd), the
ssh:// cases run against that sshd on loopback.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

QRUN = os.path.abspath(sys.argv[1])
SSHD_SETUP = sys.argv[2] if len(sys.argv) > 2 else None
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
        if SSHD_SETUP:
            run_ssh_cases()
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

    # Keys typed before qrun has started (type-ahead) reach the child too.
    start("ahead", f"sleep 0.5; exec {q} -e EUC-JP -- sh -c 'head -n 1 | od -An -tx1'")
    tmux("send-keys", "-t", "ahead", "ab", "Enter")
    got = wait_for("ahead", "61 62 0a")
    check("keys typed ahead of qrun reach the child", got is not None, screen("ahead"))
    stop("ahead")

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

    # A key whose character the child's encoding cannot hold: ime-kbd's
    # warning is shown on the input method's row, not written over the
    # child's screen.
    start("kbd-lost", f"{q} -e KOI8-R -m kbd:arabic -- sh -c 'echo ready; head -n 1 | od -An -tx1'",
          60, 10)
    wait_for("kbd-lost", "ready")
    tmux("send-keys", "-t", "kbd-lost", "C-Space")
    wait_for("kbd-lost", "Arabic")
    tmux("send-keys", "-t", "kbd-lost", "h")
    warned = wait_for("kbd-lost", "cannot hold")
    rows = warned.split("\n") if warned else []
    on_last_row = len(rows) >= 10 and "cannot hold" in rows[9] and all(
        "cannot hold" not in r for r in rows[:9])
    tmux("send-keys", "-t", "kbd-lost", "C-Space", "ok", "Enter")
    got = wait_for("kbd-lost", "6f 6b 0a")
    check("kbd:arabic into KOI8-R: the lost key's message on the last row only",
          on_last_row and got is not None and got.split("\n")[1].startswith("ok"),
          warned or screen("kbd-lost"))
    stop("kbd-lost")

    dictionary = "/usr/share/skk/SKK-JISYO.L"
    if os.path.exists(dictionary):
        # Keys wait for the child's first output: typed before qrun has made
        # the terminal raw, they would be flushed.
        start("skk", f"HOME={home} {q} -e EUC-JP -m skk:{dictionary} -- "
                     "sh -c 'echo ready; head -n 1 | od -An -tx1'", 60, 10)
        wait_for("skk", "ready")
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
                         f'-m skk:{dictionary} -- sh -c \'echo ready; exec sleep 100\'"'
                         '\necho rc=$?', 60, 10)
        wait_for("skk-end", "ready")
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
                          "sh -c 'echo ready; head -n 1 >/dev/null'\necho rc=$?", 60, 10)
        wait_for("skk-save", "ready")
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
                       ([], "no command"),
                       (["ssh://"], "ssh:// without a host"),
                       (["ssh:///bin/true"], "ssh:// without a host before the command")]:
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


def terminal_ending(name, tmp, script, want):
    """Runs script between two stty -a dumps; returns (screen, restored)."""
    before, after = os.path.join(tmp, name + ".before"), os.path.join(tmp, name + ".after")
    start(name, f"stty -a > {before}\n{script}\necho rc=$?; stty -a > {after}")
    return before, after


def same_settings(before, after):
    return (os.path.exists(before) and os.path.exists(after)
            and open(before).read() == open(after).read())


def sshd_children(pid):
    """The sessions a listening sshd forked: its children, then theirs."""
    found, frontier = [], [pid]
    while frontier:
        parent, frontier = frontier, []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/stat") as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
            except (OSError, ValueError, IndexError):
                continue
            if ppid in parent:
                found.append(int(entry))
                frontier.append(int(entry))
    return found


def run_ssh_cases():
    """ssh:// against a private sshd on loopback, as a user would meet it."""
    d = tempfile.mkdtemp(prefix="qrun-ssh-")
    os.chmod(d, 0o755)
    user, password = "qrunssh", "qrun-Pw-7"
    setup = None
    for _ in range(3):  # useradd and chpasswd fail while another holds the lock
        setup = subprocess.run(["sh", SSHD_SETUP, d, user, password],
                               capture_output=True, text=True)
        if setup.returncode == 0:
            break
        time.sleep(1)
    if setup.returncode != 0:
        print("skip ssh: " + (setup.stderr.strip() or "sshd could not be set up"))
        shutil.rmtree(d, ignore_errors=True)
        return
    port = setup.stdout.strip()
    log = open(os.path.join(d, "sshd.log"), "w")
    sshd = subprocess.Popen(["/usr/sbin/sshd", "-D", "-e", "-f", os.path.join(d, "sshd_config")],
                            stderr=log)
    try:
        end = time.time() + 10
        while time.time() < end:
            r = subprocess.run(["python3", "-c", f"import socket;socket.create_connection(('127.0.0.1',{port}),1)"],
                               capture_output=True)
            if r.returncode == 0:
                break
            time.sleep(0.05)
        ssh_cases(d, user, password, port, sshd.pid)
    finally:
        sshd.terminate()
        sshd.wait()
        log.close()
        shutil.rmtree(d, ignore_errors=True)


def ssh_cases(d, user, password, port, sshd_pid):
    q = QRUN
    target = f"ssh://{user}@127.0.0.1:{port}"
    home = lambda h: f"HOME={d}/{h}"

    # A remote program writing EUC-JP shows as UTF-8; its end is shown, a key
    # closes qrun, and the terminal is as it was.
    text = "遠くの日本語"
    path = os.path.join(d, "remote.euc")
    with open(path, "wb") as f:
        f.write(("[" + text + "]\n").encode("euc-jp"))
    os.chmod(path, 0o644)
    before, after = terminal_ending("ssh-key", d, f"{home('home_ed25519')} {q} -e EUC-JP '{target}/cat {path}'", "rc=")
    shown = wait_for("ssh-key", "[" + text + "]", 45)
    prompt = wait_for("ssh-key", "Press any key")
    tmux("send-keys", "-t", "ssh-key", "x")
    done = wait_for("ssh-key", "rc=0")
    time.sleep(0.2)
    # The shell's next line starts on its own line, after the prompt's.
    done = done if any(l.startswith("rc=0") for l in screen("ssh-key").splitlines()) else None
    check("ssh:// with a key: EUC-JP from the remote host shows as UTF-8, a key ends it, "
          "status 0, terminal restored",
          shown is not None and prompt is not None and done is not None
          and same_settings(before, after), screen("ssh-key"))
    stop("ssh-key")

    # No key: the password is asked on the terminal, without echo; typed kana
    # reach the remote program in its encoding; the window size too.
    start("ssh-pw", f"{home('home_nokey')} {q} -e EUC-JP '{target}/stty size; head -n 1 | od -An -tx1'",
          70, 20)
    asked = wait_for("ssh-pw", "password:", 45)
    tmux("send-keys", "-t", "ssh-pw", password, "Enter")
    size = wait_for("ssh-pw", "20 70", 45)
    tmux("send-keys", "-t", "ssh-pw", "かな", "Enter")
    got = wait_for("ssh-pw", "a4 ab a4 ca 0a")
    check("ssh:// with a password: asked without echo, size and EUC-JP keys reach the remote side",
          asked is not None and size is not None and got is not None
          and password not in screen("ssh-pw"), screen("ssh-pw"))
    stop("ssh-pw")

    # An unknown host is asked about; "yes" stores its key for next time.
    unknown = os.path.join(d, "home_unknown")
    os.makedirs(os.path.join(unknown, ".ssh"), mode=0o700)
    start("ssh-new", f"HOME={unknown} {q} '{target}/echo reached'")
    question = wait_for("ssh-new", "(yes/no)", 45)
    tmux("send-keys", "-t", "ssh-new", "yes", "Enter")
    wait_for("ssh-new", "password:", 45)
    tmux("send-keys", "-t", "ssh-new", password, "Enter")
    reached = wait_for("ssh-new", "reached", 45)
    host_key = open(os.path.join(d, "ssh_host_ed25519_key.pub")).read().split()[1]
    try:
        stored = host_key in open(os.path.join(unknown, ".ssh", "known_hosts")).read()
    except OSError:
        stored = False
    check("ssh:// to an unknown host: asked, and the accepted key is stored",
          question is not None and reached is not None and stored, screen("ssh-new"))
    stop("ssh-new")

    # A host whose key changed is refused without a question.
    changed = os.path.join(d, "home_changed")
    os.makedirs(os.path.join(changed, ".ssh"), mode=0o700)
    other = open(os.path.join(d, "other_host_key.pub")).read().split()
    with open(os.path.join(changed, ".ssh", "known_hosts"), "w") as f:
        f.write(f"[127.0.0.1]:{port} {other[0]} {other[1]}\n")
    start("ssh-changed", f"HOME={changed} {q} '{target}/echo reached'; echo rc=$?")
    refused = wait_for("ssh-changed", "rc=255", 45)
    s = screen("ssh-changed")
    check("ssh:// to a host whose key changed: refused, status 255, nothing asked",
          refused is not None and "reached" not in s and "yes/no" not in s
          and "password" not in s, s)
    stop("ssh-changed")

    # Nothing listens: a message and status 255, no password asked.
    probe = subprocess.run(["python3", "-c", "import socket;s=socket.socket();s.bind(('127.0.0.1',0));"
                            "print(s.getsockname()[1])"], capture_output=True, text=True)
    start("ssh-refused", f"{home('home_nokey')} {q} 'ssh://{user}@127.0.0.1:{probe.stdout.strip()}/true'; "
                         "echo rc=$?")
    got = wait_for("ssh-refused", "rc=255", 40)
    check("ssh:// to a closed port: a message and status 255, no password asked",
          got is not None and "qrun: " in screen("ssh-refused")
          and "password" not in screen("ssh-refused"), screen("ssh-refused"))
    stop("ssh-refused")

    # The connection is lost (the server's session process is killed): qrun
    # shows the end, a key closes it, and the terminal is as it was.
    before, after = terminal_ending("ssh-lost", d, f"{home('home_ed25519')} {q} '{target}/echo up; sleep 100'", "rc=")
    up = wait_for("ssh-lost", "up", 45)
    for pid in sshd_children(sshd_pid):
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
    ended = wait_for("ssh-lost", "Press any key", 40)
    tmux("send-keys", "-t", "ssh-lost", "x")
    done = wait_for("ssh-lost", "rc=")
    time.sleep(0.2)
    check("ssh:// connection lost: the end is shown, qrun exits, terminal restored",
          up is not None and ended is not None and done is not None
          and same_settings(before, after), screen("ssh-lost"))
    stop("ssh-lost")


if __name__ == "__main__":
    sys.exit(main())
