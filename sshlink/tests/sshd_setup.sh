#!/bin/sh
# Prepares a private OpenSSH server in DIR: host keys, a test user with a
# password and authorized keys, client homes and sshd_config. Prints the port.
# The caller starts "/usr/sbin/sshd -D -e -f DIR/sshd_config" itself.
# Usage: sshd_setup.sh DIR USER PASSWORD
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
