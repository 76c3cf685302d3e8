#!/bin/sh
# Prepares a private OpenSSH server for tests and benchmarks.
#
# Usage: sshd_setup.sh DIR USER PASSWORD
#   DIR       an existing empty directory (made mode 755: sshd reads the
#             authorized keys in it as USER)
#   USER      login name of the test user; created with useradd when
#             missing, its password set to PASSWORD with chpasswd
# Prints the chosen free port on standard output; exits 77 (skip) without
# /usr/sbin/sshd, without root or when the user cannot be made, and non-zero
# when the configuration check fails. Needs root.
#
# The caller starts the server itself and stops it with SIGTERM:
#   /usr/sbin/sshd -D -e -f DIR/sshd_config 2>DIR/sshd.log &
# and waits until 127.0.0.1:PORT accepts. It listens on 127.0.0.1 and
# 127.0.0.2, offers only its ed25519 host key (DIR/ssh_host_ed25519_key;
# DIR/ssh_host_ecdsa_key is configured but not offered), logs at DEBUG1
# (one "Accepted ..." line per login), allows password, keyboard-interactive
# and public-key logins, X11 and agent forwarding, and accepts LANG, LC_* and
# QL_* from the client.
#
# What DIR holds for the client side:
#   home_ed25519/.ssh/id_ed25519   authorized key, no passphrase
#   home_ecdsa/.ssh/id_ecdsa       authorized key, no passphrase
#   home_nokey/                    a home without keys
#   home_agent/                    a home without keys, for agent logins
#   id_pass                        authorized ed25519 key, passphrase "keypass"
#   id_agent                       authorized ed25519 key for an ssh-agent
#   other_host_key                 a key the server does not have (a changed host key)
#   */.ssh/known_hosts             each home knows [127.0.0.1]:PORT and
#                                  [127.0.0.2]:PORT with the ed25519 host key
#   remote/                        a directory owned by USER
# The machine's own host keys (/etc/ssh/ssh_host_*_key.pub) are authorized
# too, so that a client offering them as a user's identity would get in.
set -e
T=$1 U=$2 PW=$3
[ -x /usr/sbin/sshd ] || { echo "sshd_setup: /usr/sbin/sshd is missing (package openssh-server)" >&2; exit 77; }
[ "$(id -u)" = 0 ] || { echo "sshd_setup: needs root to run sshd for another user" >&2; exit 77; }
id "$U" >/dev/null 2>&1 || useradd -m -s /bin/sh "$U" >/dev/null 2>&1 || {
  echo "sshd_setup: could not create user $U" >&2; exit 77; }
echo "$U:$PW" | chpasswd
mkdir -p -m 0755 /run/sshd
chmod 755 "$T"
PORT=$(python3 -c 'import socket;s=socket.socket();s.bind(("127.0.0.1",0));print(s.getsockname()[1])')

key() { ssh-keygen -q -t "$1" -N "$2" -C "$3" -f "$4"; }
key ed25519 '' host "$T/ssh_host_ed25519_key"
key ecdsa '' host "$T/ssh_host_ecdsa_key"
# Homes of the client under test: keys in each one's .ssh.
for h in home_ed25519 home_ecdsa home_nokey home_agent; do mkdir -p -m 0700 "$T/$h/.ssh"; done
key ed25519 '' user-ed25519 "$T/home_ed25519/.ssh/id_ed25519"
key ecdsa '' user-ecdsa "$T/home_ecdsa/.ssh/id_ecdsa"
key ed25519 keypass user-pass "$T/id_pass"
key ed25519 '' user-agent "$T/id_agent"
key ed25519 '' other "$T/other_host_key"
cat "$T/home_ed25519/.ssh/id_ed25519.pub" "$T/home_ecdsa/.ssh/id_ecdsa.pub" \
    "$T/id_pass.pub" "$T/id_agent.pub" > "$T/authorized_keys"
# The machine's own host keys are authorized too: a client that offered them
# as the user's identity would get in.
cat /etc/ssh/ssh_host_*_key.pub >> "$T/authorized_keys" 2>/dev/null || true
chmod 644 "$T/authorized_keys"
for h in home_ed25519 home_ecdsa home_nokey home_agent; do
  for a in 127.0.0.1 127.0.0.2; do
    echo "[$a]:$PORT $(cut -d' ' -f1,2 "$T/ssh_host_ed25519_key.pub")"
  done > "$T/$h/.ssh/known_hosts"
done
mkdir -p "$T/remote"; chown "$U" "$T/remote"

cat > "$T/sshd_config" <<CONF
Port $PORT
ListenAddress 127.0.0.1
ListenAddress 127.0.0.2
HostKey $T/ssh_host_ed25519_key
HostKey $T/ssh_host_ecdsa_key
HostKeyAlgorithms ssh-ed25519
PidFile $T/sshd.pid
AuthorizedKeysFile $T/authorized_keys
StrictModes no
UsePAM yes
PasswordAuthentication yes
KbdInteractiveAuthentication yes
PubkeyAuthentication yes
PubkeyAcceptedAlgorithms +ssh-rsa
PermitRootLogin no
AllowUsers $U
X11Forwarding yes
X11UseLocalhost yes
AllowAgentForwarding yes
AcceptEnv LANG LC_* QL_*
PrintMotd no
PrintLastLog no
LogLevel DEBUG1
Subsystem sftp /usr/lib/openssh/sftp-server
CONF
/usr/sbin/sshd -t -f "$T/sshd_config"
echo "$PORT"
