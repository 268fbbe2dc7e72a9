# Signed updates and an encrypted update server for the demo; sourced by
# scripts/demo. Needs minisign, vsftpd and openssl (scripts/setup installs
# them) and build/bin/patchwell-ini.
#
#   demo_sign_updates DEFAULTS SERVER_ROOT UPDATE [WAITING DATA]
#     Makes a demo key pair now (minisign, in a folder "signing" beside the
#     Patchwell folder of DEFAULTS; without a password, as befits a demo key and
#     never a vendor's) and publishes as a vendor does with minisign and b2sum:
#     the server's Version.ini (in SERVER_ROOT) gains the length and BLAKE2b
#     digest of the update file UPDATE and is signed, and so is UPDATE
#     (.minisig beside each). With WAITING, an update that an earlier run kept
#     in the data folder DATA, it writes the record kept with it there
#     (Version.signed.ini, signed). The public key goes into DEFAULTS
#     (UpdatePublicKey), as a vendor ships it.
#
#   demo_tls_server DEMO SERVER_ROOT DEFAULTS
#     Serves SERVER_ROOT read-only over FTP with explicit TLS required (vsftpd,
#     anonymous logins, on 127.0.0.1), with a certificate made now for
#     127.0.0.1, and points DEFAULTS at it: HOST, USER and PASS (empty: the
#     anonymous login), FtpTls=1 and FtpCaFile (the certificate). Its files are
#     in DEMO/tls.
#
#   demo_tls_stop
#     Stops that server, if one runs.

demo_sign_updates() {
  local defaults=$1 root=$2 update=$3 waiting=${4:-} data=${5:-}
  local keys
  keys=$(dirname "$(dirname "$defaults")")/signing
  mkdir -p "$keys"
  minisign -G -W -f -p "$keys/demo.pub" -s "$keys/demo.key" >/dev/null
  printf 'UpdateSize=%s\r\nUpdateBlake2b=%s\r\n' "$(stat -c %s "$update")" "$(b2sum "$update" | cut -d' ' -f1)" \
    >>"$root/Version.ini"
  local file
  for file in "$root/Version.ini" "$update"; do
    minisign -S -s "$keys/demo.key" -m "$file" -t "Quorvane update (signed for the demo)" >/dev/null
  done
  if [ -n "$waiting" ]; then
    printf '[Version]\r\nVersion=3.30\r\nUpdateSize=%s\r\nUpdateBlake2b=%s\r\n' "$(stat -c %s "$waiting")" \
      "$(b2sum "$waiting" | cut -d' ' -f1)" >"$data/Version.signed.ini"
    minisign -S -s "$keys/demo.key" -m "$data/Version.signed.ini" -t "Quorvane 3.30 (signed for the demo)" >/dev/null
  fi
  build/bin/patchwell-ini set "$defaults" Patchwell UpdatePublicKey "$(sed -n 2p "$keys/demo.pub")"
  echo "Signed the demo's update information and updates with a demo key made now ($keys/demo.pub); Patchwell checks them."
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
xferlog_enable=NO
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
  echo "Encrypted update server: 127.0.0.1:$port (vsftpd, TLS required, anonymous, serves $server_root);"
  echo "  the demo's defaults point at it with FtpTls=1 and FtpCaFile=$tls/server.pem."
}

demo_tls_stop() {
  if [ -n "${demo_tls_pid:-}" ]; then
    kill "$demo_tls_pid" 2>/dev/null || true
  fi
}
