#!/usr/bin/env bash
# Starts an ssh server on 127.0.0.1 for the remote-server test, with a host key and a
# user key made for this run only, all kept in <folder>:
#   start_sshd.sh <folder>
# Writes <folder>/ssh_config, whose host "varimux-remote" logs this user in without a
# question (tests/remote/ finds it through VARIMUX_SSH_CONFIG), and <folder>/sshd.pid;
# stop the server with kill "$(cat <folder>/sshd.pid)".
# Fails, with the server's own log, when no login works within ten seconds.
set -euo pipefail

folder=$(cd "$1" && pwd)
sshd=/usr/sbin/sshd
[ -x "$sshd" ] || { echo "no $sshd: apt-get install openssh-server" >&2; exit 1; }

# sshd leaves a session's privileges in this folder; a fresh machine has none yet.
[ "$(id -u)" -ne 0 ] || mkdir -p /run/sshd

ssh-keygen -q -t ed25519 -N '' -C varimux-test-host -f "$folder/host_key"
ssh-keygen -q -t ed25519 -N '' -C varimux-test-user -f "$folder/user_key"
cp "$folder/user_key.pub" "$folder/authorized_keys"
echo "varimux-remote $(cat "$folder/host_key.pub")" >"$folder/known_hosts"

# The first free port from 2222 on: a connection that succeeds means someone listens.
port=2222
while (: <"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do
    port=$((port + 1))
    [ "$port" -lt 2322 ] || { echo "no free port from 2222 to 2321" >&2; exit 1; }
done

cat >"$folder/sshd_config" <<CONFIG
ListenAddress 127.0.0.1
Port $port
HostKey $folder/host_key
AuthorizedKeysFile $folder/authorized_keys
AuthenticationMethods publickey
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
AllowUsers $(id -un)
UsePAM no
StrictModes no
PidFile none
CONFIG

# The known host is checked, not added on first sight, so the test talks to this server.
cat >"$folder/ssh_config" <<CONFIG
Host varimux-remote
  HostName 127.0.0.1
  Port $port
  User $(id -un)
  IdentityFile $folder/user_key
  IdentitiesOnly yes
  HostKeyAlias varimux-remote
  UserKnownHostsFile $folder/known_hosts
  StrictHostKeyChecking yes
  BatchMode yes
  LogLevel ERROR
CONFIG

"$sshd" -D -e -f "$folder/sshd_config" </dev/null >/dev/null 2>"$folder/sshd.log" &
echo $! >"$folder/sshd.pid"

for _ in $(seq 100); do
    if ssh -F "$folder/ssh_config" varimux-remote true 2>/dev/null; then
        echo "sshd $(cat "$folder/sshd.pid") listens on 127.0.0.1:$port; for the test:"
        echo "export VARIMUX_SSH_CONFIG=$folder/ssh_config"
        exit 0
    fi
    kill -0 "$(cat "$folder/sshd.pid")" 2>/dev/null || break
    sleep 0.1
done
echo "no login to the ssh server on 127.0.0.1:$port; its log:" >&2
cat "$folder/sshd.log" >&2
kill "$(cat "$folder/sshd.pid")" 2>/dev/null || true
exit 1
