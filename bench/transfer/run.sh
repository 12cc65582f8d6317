#!/usr/bin/env bash
# Moves a large PDF through the host (/api/file/ down, /api/savepath up) and through nginx serving and
# accepting the same file (GET, and PUT with its DAV module), side by side in one run. Prints the
# throughput ratio host/nginx in each direction and the host's peak memory as a multiple of the file.
#
#   bench/transfer/run.sh [size-in-MB] [rounds]      (defaults: 200 MB, 3 rounds)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
size_mb="${1:-200}"
rounds="${2:-3}"
bin="${ONDRAFEL_BIN:-$root/build/ondrafel}"
[ -x "$bin" ] || { echo "build the host first: scripts/build.sh" >&2; exit 1; }
command -v nginx >/dev/null || { echo "nginx is missing: scripts/setup.sh installs it" >&2; exit 1; }

work="$(mktemp -d /tmp/ondrafel-bench-XXXXXX)"
cleanup() {
  [ -n "${host_pid:-}" ] && kill "$host_pid" 2>/dev/null || true
  [ -f "$work/nginx.pid" ] && kill "$(cat "$work/nginx.pid")" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A file that starts like a PDF; neither server looks inside.
file="$work/docs/big.pdf"
mkdir -p "$work/docs" "$work/www" "$work/data"
# nginx's workers run as another user: let them read and write the served folder.
chmod 755 "$work"
chmod 777 "$work/www"
{ printf '%%PDF-1.7\n'; head -c "$((size_mb * 1024 * 1024))" /dev/urandom; } > "$file"
bytes=$(stat -c %s "$file")
cp "$file" "$work/www/big.pdf"
chmod 644 "$work/www/big.pdf"

# The host, with the file handed over as a second launch would.
ONDRAFEL_DATA="$work/data" "$bin" --nobrowser --port=0 > "$work/host.out" 2>&1 &
host_pid=$!
for _ in $(seq 100); do grep -q 'Ondra Fel : ' "$work/host.out" && break; sleep 0.05; done
host_url=$(grep -o 'http://127.0.0.1:[0-9]*/' "$work/host.out")
curl -s -o /dev/null -H 'X-Ondrafel: 1' --data-binary "[\"$file\"]" "${host_url}api/open"
token=$(curl -s "${host_url}api/hb?id=bench" | grep -o '"token":"[0-9a-f]*"' | cut -d'"' -f4)
[ -n "$token" ] || { echo "the host did not queue the file" >&2; exit 1; }

# nginx on a free port, serving and accepting the same file.
nginx_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
mkdir -p "$work/nginx/tmp"
cat > "$work/nginx.conf" <<CONF
daemon on;
pid $work/nginx.pid;
error_log $work/nginx/error.log;
worker_processes 1;
events { worker_connections 64; }
http {
  access_log off;
  client_body_temp_path $work/nginx/tmp;
  proxy_temp_path $work/nginx/tmp;
  fastcgi_temp_path $work/nginx/tmp;
  uwsgi_temp_path $work/nginx/tmp;
  scgi_temp_path $work/nginx/tmp;
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/www;
    client_max_body_size 0;
    location / { dav_methods PUT; create_full_put_path on; }
  }
}
CONF
nginx -c "$work/nginx.conf" -p "$work/nginx" 2>/dev/null
nginx_url="http://127.0.0.1:$nginx_port/"
for _ in $(seq 100); do curl -s -o /dev/null "$nginx_url" && break; sleep 0.05; done

# Seconds for one transfer, from curl's own clock; a failed transfer stops the benchmark.
transfer() {
  local out code secs
  out=$(curl -s -o /dev/null -w '%{http_code} %{time_total}' "$@")
  read -r code secs <<< "$out"
  case "$code" in 200|201|204) echo "$secs" ;; *) echo "HTTP $code from $*" >&2; exit 1 ;; esac
}
down() { transfer "$1"; }
up() { transfer -H 'X-Ondrafel: 1' -X "$2" --data-binary @"$file" "$1"; }

best() { sort -g | head -1; }
host_down=$(for _ in $(seq "$rounds"); do down "${host_url}api/file/$token"; done | best)
nginx_down=$(for _ in $(seq "$rounds"); do down "${nginx_url}big.pdf"; done | best)
host_up=$(for _ in $(seq "$rounds"); do up "${host_url}api/savepath?token=$token" POST; done | best)
nginx_up=$(for _ in $(seq "$rounds"); do up "${nginx_url}upload.pdf" PUT; done | best)

cmp -s "$file" "$work/docs/big.pdf" || { echo "the saved file differs from what was sent" >&2; exit 1; }
peak_kb=$(awk '/VmHWM/ {print $2}' "/proc/$host_pid/status")

python3 - "$bytes" "$host_down" "$nginx_down" "$host_up" "$nginx_up" "$peak_kb" <<'PY'
import sys
size, hd, nd, hu, nu, peak = int(sys.argv[1]), *map(float, sys.argv[2:6]), int(sys.argv[6]) * 1024
mb = size / 1e6
print(f"file: {mb:.0f} MB, best of the rounds")
print(f"download  host {mb/hd:8.0f} MB/s   nginx {mb/nd:8.0f} MB/s   ratio host/nginx {nd/hd:.2f}")
print(f"upload    host {mb/hu:8.0f} MB/s   nginx {mb/nu:8.0f} MB/s   ratio host/nginx {nu/hu:.2f}")
print(f"host peak resident memory {peak/1e6:.0f} MB = {peak/size:.2f} x the file")
PY
