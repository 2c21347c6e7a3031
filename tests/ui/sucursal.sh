#!/usr/bin/env bash
# Smoke test of the three-process branch (tools/sucursal/sucursal.sh):
#   sucursal.sh <sucursal.sh> <quovi-pos> <datos_demo> <impresora_virtual> <nube_local> <output folder>
# Starts the branch on virtual displays, waits (at most 120 s) until the
# server's namespace holds established connections on the sync port from
# the terminal's and the display's addresses, stops it with SIGINT, and
# checks that no process it started and no namespace it made is left.
# Exits 77 (skipped) where namespaces or Xvfb are not available.
set -uo pipefail
guion=${1:?sucursal.sh}
programa=${2:?quovi-pos}
datos=${3:?datos_demo}
impresora=${4:?impresora_virtual}
nube=${5:?nube_local}
salida=${6:?output folder}
command -v Xvfb >/dev/null 2>&1 || { echo "sucursal: Xvfb missing, skipped"; exit 77; }
command -v ss >/dev/null 2>&1 || { echo "sucursal: ss missing, skipped"; exit 77; }
rm -rf "$salida"
mkdir -p "$salida"
# Under the sanitizers the display and bus libraries leak at exit; that is
# not ours to report here.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
estado="$salida/estado"

# Job control: a background job of a script otherwise ignores SIGINT, and
# a signal ignored on entry cannot be trapped.
set -m
"$guion" --programa "$programa" --datos "$datos" --impresora "$impresora" --nube "$nube" \
  --salida "$salida" --pantalla xvfb >"$salida/sucursal.out" 2>&1 &
pid=$!
set +m

fallar() {
  echo "sucursal: $*"
  echo "--- sucursal.out"; cat "$salida/sucursal.out"
  for r in servidor terminal kds; do
    [ -f "$salida/$r/programa.log" ] && { echo "--- $r/programa.log"; tail -n 30 "$salida/$r/programa.log"; }
  done
  kill -INT $pid 2>/dev/null
  wait $pid 2>/dev/null
  exit 1
}

for _ in $(seq 1 600); do
  grep -q '^listo$' "$estado" 2>/dev/null && break
  kill -0 $pid 2>/dev/null || break
  sleep 0.1
done
if ! kill -0 $pid 2>/dev/null; then
  wait $pid
  rc=$?
  if [ $rc -eq 3 ]; then echo "sucursal: no network namespaces here, skipped"; exit 77; fi
  fallar "the branch ended early with code $rc"
fi
grep -q '^listo$' "$estado" || fallar "the branch did not start within 60 s"

ns=$(awk '$1 == "espacio" && $2 ~ /-srv$/ { print $2 }' "$estado")
[ -n "$ns" ] || fallar "no server namespace in $estado"
# The sync port's established connections, as "peer address" lines.
conexiones() { ip netns exec "$ns" ss -Htn state established '( sport = :6453 )' 2>/dev/null | awk '{ print $NF }'; }
unidos=0
for _ in $(seq 1 240); do
  c=$(conexiones)
  if grep -q '^10\.77\.0\.2:' <<<"$c" && grep -q '^10\.77\.0\.3:' <<<"$c"; then unidos=1; break; fi
  kill -0 $pid 2>/dev/null || break
  sleep 0.5
done
[ $unidos -eq 1 ] || fallar "the terminal and the display did not connect to the server: $(conexiones | tr '\n' ' ')"
echo "sucursal: terminal and display connected to the server"

kill -INT $pid
for _ in $(seq 1 300); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
if kill -0 $pid 2>/dev/null; then
  kill -KILL $pid
  fallar "the branch did not stop within 30 s of SIGINT"
fi
wait $pid
rc=$?
[ $rc -eq 0 ] || fallar "the branch's exit code after SIGINT is $rc, expected 0"

quedan=0
while read -r tipo valor _; do
  case "$tipo" in
    pid) if kill -0 "$valor" 2>/dev/null; then echo "sucursal: process $valor is still running"; quedan=1; fi ;;
    espacio) if ip netns list | awk '{ print $1 }' | grep -qx "$valor"; then
               echo "sucursal: namespace $valor is still there"; quedan=1; fi ;;
  esac
done <"$estado"
[ $quedan -eq 0 ] || exit 1
echo "sucursal: ok, nothing left after SIGINT"
