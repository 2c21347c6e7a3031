#!/usr/bin/env bash
# The headless node as a real process:
#   nodo_vireon.sh <nodo_vireon> <datos_demo> <output folder>
# 1. usage errors and a folder that does not exist end it with exit code 2;
# 2. on a demo local server's folder it listens on a free loopback port,
#    prints "escuchando 127.0.0.1:<port>", answers "id" and "obt_tiempo"
#    with a success reply each, refuses an unknown method with a failure
#    reply, and ends with code 0 on SIGTERM;
# 3. beside it a demo kitchen display's folder runs with --rol kds: it answers
#    "ordenes" with its clock and order list and "terminar KEY" with "ok",
#    and ends on SIGTERM while its standard input is still an open pipe.
set -uo pipefail
nodo=${1:?nodo_vireon}
demo=${2:?datos_demo}
salida=${3:?output folder}
fallo() { echo "nodo_vireon: $*"; [ -f "$salida/salida" ] && cat "$salida/salida"; exit 1; }

rm -rf "$salida"
mkdir -p "$salida"
export QUOVI_CLAVE_DATOS=4a1c0e7b9d2f3a5c6e8b0d1f2a4c6e8b0d2f4a6c8e0b2d4f6a8c0e2b4d6f8a0c
export QUOVI_IV_DATOS=0f1e2d3c4b5a69788796a5b4c3d2e1f0
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# 1. Usage.
for args in "" "$salida/no-existe" "$salida --escuchar" "$salida --escuchar 127.0.0.1" \
            "$salida --escuchar 127.0.0.1:65536" "$salida --otra 127.0.0.1:0"; do
  # shellcheck disable=SC2086
  "$nodo" $args >/dev/null 2>&1
  rc=$?
  [ $rc -eq 2 ] || fallo "arguments '$args': exit code $rc, expected 2"
done

# 2. A demo local server.
"$demo" "$salida/datos" --rol servidor >/dev/null || fallo "datos_demo failed"
"$nodo" "$salida/datos" --escuchar 127.0.0.1:0 >"$salida/salida" 2>&1 &
pid=$!
direccion=
for _ in $(seq 1 300); do
  direccion=$(sed -n 's/^escuchando //p' "$salida/salida" | head -1)
  [ -n "$direccion" ] && break
  kill -0 $pid 2>/dev/null || fallo "the node ended before it listened"
  sleep 0.1
done
[ -n "$direccion" ] || { kill $pid; fallo "no \"escuchando\" line within 30 s"; }
case "$direccion" in 127.0.0.1:[0-9]*) ;; *) kill $pid; fallo "listens on '$direccion'" ;; esac

python3 - "${direccion##*:}" <<'PY' || { kill $pid; fallo "the replies were wrong"; }
import socket, sys
s = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=10)
def pedir(nombre, cuerpo):
    s.sendall(nombre.encode() + b"\t" + cuerpo.encode() + b"\x17")
    r = b""
    while not r.endswith(b"\x17"):
        trozo = s.recv(65536)
        if not trozo:
            sys.exit("connection closed before the reply ended")
        r += trozo
    return r[:-1]
for nombre, cuerpo, estado in (("id", "", b"1"), ("obt_tiempo", "", b"1"), ("no_existe", "{}", b"0")):
    r = pedir(nombre, cuerpo)
    if r.split(b"\t", 1)[0] != estado:
        sys.exit(f"{nombre}: reply {r[:200]!r}, expected status {estado!r}")
PY

# 3. A kitchen display beside it.
"$demo" "$salida/kds" --rol kds >/dev/null || { kill $pid; fallo "datos_demo --rol kds failed"; }
mkfifo "$salida/entrada_kds"
"$nodo" "$salida/kds" --rol kds --ip-local 127.0.0.1 --puerto "${direccion##*:}" \
  <"$salida/entrada_kds" >"$salida/salida_kds" 2>/dev/null &
pid_kds=$!
exec 3>"$salida/entrada_kds"
printf 'ordenes\nterminar S.Vid(1).x\n' >&3
for _ in $(seq 1 200); do
  [ "$(grep -c . "$salida/salida_kds")" -ge 2 ] && break
  sleep 0.1
done
# SIGTERM ends it while its standard input is still an open pipe.
kill -TERM $pid_kds 2>/dev/null
for _ in $(seq 1 100); do kill -0 $pid_kds 2>/dev/null || break; sleep 0.1; done
if kill -0 $pid_kds 2>/dev/null; then
  kill -KILL $pid_kds; exec 3>&-; kill $pid; fallo "the kitchen display still runs 10 s after SIGTERM with its input open"
fi
exec 3>&-
wait $pid_kds
grep -Eq '^\{"reloj":"[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}","ordenes":\[' "$salida/salida_kds" ||
  { kill $pid; cat "$salida/salida_kds"; fallo "no order list from the kitchen display"; }
grep -qx 'ok' "$salida/salida_kds" || { kill $pid; cat "$salida/salida_kds"; fallo "\"terminar\" was not answered"; }

kill -TERM $pid
for _ in $(seq 1 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
kill -0 $pid 2>/dev/null && { kill -KILL $pid; fallo "still running 10 s after SIGTERM"; }
wait $pid
rc=$?
[ $rc -eq 0 ] || fallo "exit code $rc after SIGTERM"
echo "nodo_vireon: ok"
