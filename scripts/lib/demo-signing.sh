# Signed updates and an encrypted update server for the demo; sourced by
# scripts/demo. Needs minisign, vsftpd and openssl (scripts/setup installs
# them), build/bin/patchwell-ini and build/bin/patchwell-publish.
#
#   demo_make_key DEFAULTS
#     Makes a demo key pair now (minisign, in a folder "signing" beside the
#     Patchwell folder of DEFAULTS; without a password, as befits a demo key and
#     never a vendor's) and puts the public key into DEFAULTS (UpdatePublicKey),
#     as a vendor ships it.
#
#   demo_publish SERVER_ROOT VERSION UPDATE [OPTION...]
#     Publishes UPDATE as version VERSION into SERVER_ROOT with patchwell-publish
#     and the demo key, as Updates/QuorvaneUpdate.run (the demo's FILES1); the
#     OPTIONs go to patchwell-publish (the upgrade notice's files and texts).
#
#   demo_sign_waiting_update DATA UPDATE VERSION
#     What an earlier run that downloaded and verified UPDATE (version VERSION)
#     keeps with it: its signature beside it, and in the data folder DATA the
#     descriptor as the vendor signed it (Version.signed.ini, with the update's
#     length and BLAKE2b digest, and its signature), made with b2sum and the
#     demo key.
#
#   demo_tls_server DEMO SERVER_ROOT DEFAULTS
#     Serves SERVER_ROOT read-only over FTP with explicit TLS required (vsftpd,
#     anonymous logins, on 127.0.0.1, about 600 KB/s), with a certificate made
#     now for 127.0.0.1, and points DEFAULTS at it: HOST, USER and PASS (empty:
#     the anonymous login), FtpTls=1 and FtpCaFile (the certificate). Its files
#     are in DEMO/tls; it sets demo_tls_port, demo_tls_cert and demo_tls_log
#     (the server's log of the session: commands, replies and TLS details).
#
#   demo_tls_evidence
#     Says, from that log, how the sessions were encrypted: the TLS version and
#     cipher of the connection, private data connections (PROT P), the files
#     sent. Fails when the log shows no encrypted session.
#
#   demo_tls_stop
#     Stops that server, if one runs.

demo_make_key() {
  local defaults=$1
  demo_keys=$(dirname "$(dirname "$defaults")")/signing
  mkdir -p "$demo_keys"
  minisign -G -W -f -p "$demo_keys/demo.pub" -s "$demo_keys/demo.key" >/dev/null
  build/bin/patchwell-ini set "$defaults" Patchwell UpdatePublicKey "$(sed -n 2p "$demo_keys/demo.pub")"
  echo "Made a demo signing key now ($demo_keys/demo.pub); Patchwell checks the demo's updates with it."
}

demo_publish() {
  local root=$1 version=$2 update=$3
  shift 3
  build/bin/patchwell-publish --key "$demo_keys/demo.key" --version "$version" --file "$update" \
    --name Updates/QuorvaneUpdate.run --to "$root" "$@" >/dev/null
  echo "Published version $version on the demo server with patchwell-publish (signed with the demo key)."
}

demo_sign_waiting_update() {
  local data=$1 update=$2 version=$3
  minisign -S -s "$demo_keys/demo.key" -m "$update" -t "Quorvane update (signed for the demo)" >/dev/null
  printf '[Version]\r\nVersion=%s\r\nUpdateSize=%s\r\nUpdateBlake2b=%s\r\n' "$version" "$(stat -c %s "$update")" \
    "$(b2sum "$update" | cut -d' ' -f1)" >"$data/Version.signed.ini"
  minisign -S -s "$demo_keys/demo.key" -m "$data/Version.signed.ini" -t "Quorvane $version (signed for the demo)" \
    >/dev/null
}

demo_free_port() {
  /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

demo_tls_server() {
  local demo=$1 server_root=$2 defaults=$3
  local tls=$demo/tls port passive
  mkdir -p "$tls/empty"
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 30 \
    -keyout "$tls/server.key" -out "$tls/server.pem" -subj "/CN=127.0.0.1" \
    -addext "subjectAltName=IP:127.0.0.1" 2>/dev/null
  port=$(demo_free_port)
  passive=$(demo_free_port)
  cat > "$tls/vsftpd.conf" <<CONF
listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port=$port
background=NO
run_as_launching_user=YES
anonymous_enable=YES
no_anon_password=YES
anon_root=$server_root
local_enable=NO
write_enable=NO
ssl_enable=YES
allow_anon_ssl=YES
force_anon_logins_ssl=YES
force_anon_data_ssl=YES
require_ssl_reuse=NO
rsa_cert_file=$tls/server.pem
rsa_private_key_file=$tls/server.key
pasv_enable=YES
pasv_min_port=$passive
pasv_max_port=$((passive + 20))
seccomp_sandbox=NO
secure_chroot_dir=$tls/empty
anon_max_rate=600000
xferlog_enable=YES
xferlog_std_format=NO
log_ftp_protocol=YES
debug_ssl=YES
vsftpd_log_file=$tls/vsftpd.log
CONF
  /usr/sbin/vsftpd "$tls/vsftpd.conf" >"$tls/vsftpd.out" 2>&1 &
  demo_tls_pid=$!
  local tries
  for tries in $(seq 1 50); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      break
    fi
    sleep 0.1
  done
  build/bin/patchwell-ini set "$defaults" Patchwell HOST "127.0.0.1:$port"
  build/bin/patchwell-ini set "$defaults" Patchwell USER ""
  build/bin/patchwell-ini set "$defaults" Patchwell PASS ""
  build/bin/patchwell-ini set "$defaults" Patchwell FtpTls 1
  build/bin/patchwell-ini set "$defaults" Patchwell FtpCaFile "$tls/server.pem"
  demo_tls_port=$port
  demo_tls_cert=$tls/server.pem
  demo_tls_log=$tls/vsftpd.log
}

demo_tls_evidence() {
  local log=${demo_tls_log:-} tls files
  if [ -z "$log" ] || [ ! -s "$log" ]; then
    echo "The encrypted update server logged no session." >&2
    return 1
  fi
  tls=$(sed -n 's/.*"SSL version: \([^,]*\), SSL cipher: \([^,]*\),.*/\1 with \2/p' "$log" | head -n 1)
  if [ -z "$tls" ] || ! grep -q '"PROT P"' "$log"; then
    echo "The update server's log ($log) shows no encrypted session." >&2
    return 1
  fi
  files=$(grep -c 'OK DOWNLOAD' "$log" || true)
  echo "The session was encrypted: $tls on the connection, private (PROT P) data connections,"
  echo "  $files file(s) sent over them (the server's log: $log)."
}

demo_tls_stop() {
  if [ -n "${demo_tls_pid:-}" ]; then
    kill "$demo_tls_pid" 2>/dev/null || true
  fi
}
