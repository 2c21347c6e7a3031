#!/usr/bin/env bash
# Smoke test of the real program under a virtual display:
#   humo.sh <quovi-pos> <output folder>
# Starts the program (software GL allowed, dummy audio, a free guard port),
# waits for its first frame, keeps a screenshot of the welcome screen and
# one of the screen it routes to, checks that a second copy is
# refused with exit code 2 and the guard message, and that closing the window
# (SIGTERM, which SDL delivers as a quit request) ends it with code 0.
# Exits 77 (skipped) when Xvfb is not installed.
set -uo pipefail
programa=${1:?program}
salida=${2:?output folder}
command -v xvfb-run >/dev/null 2>&1 || { echo "humo: xvfb-run missing, skipped"; exit 77; }
command -v Xvfb >/dev/null 2>&1 || { echo "humo: Xvfb missing, skipped"; exit 77; }
mkdir -p "$salida"
# The data folder is the program's own folder: a link to it in a fresh
# folder, so that data left in the build folder (run-demo writes the demo
# branch there) does not change what this run sees.
carpeta="$salida/carpeta"
rm -rf "$carpeta"
mkdir -p "$carpeta"
ln -f "$programa" "$carpeta/quovi-pos" 2>/dev/null || cp "$programa" "$carpeta/quovi-pos"
programa="$carpeta/quovi-pos"
puerto=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])' 2>/dev/null \
         || echo $((20000 + RANDOM % 20000)))
aviso="$salida/primer_cuadro"
rm -f "$aviso" "$salida/pantalla.png" "$salida/bienvenida.png"

export QUOVI_GL_SOFTWARE=1 SDL_AUDIODRIVER=dummy QUOVI_PUERTO_INSTANCIA=$puerto QUOVI_AVISO_CUADRO=$aviso
# Under the sanitizers the display and bus libraries leak at exit; that is
# not ours to report here.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export PROGRAMA=$programa SALIDA=$salida AVISO=$aviso

xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  set -u
  "$PROGRAMA" >"$SALIDA/primera.out" 2>"$SALIDA/primera.err" &
  pid=$!
  for _ in $(seq 1 300); do
    [ -f "$AVISO" ] && break
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -f "$AVISO" ]; then
    echo "humo: no first frame"; cat "$SALIDA/primera.err"; kill $pid 2>/dev/null; exit 1
  fi
  # The welcome screen shows for 2 s from its first frame, then routes (a
  # fresh folder: to the device-link screen).
  if command -v import >/dev/null 2>&1; then
    import -window root "$SALIDA/bienvenida.png" || echo "humo: screenshot failed"
    sleep 3
    import -window root "$SALIDA/pantalla.png" || echo "humo: screenshot failed"
  fi
  "$PROGRAMA" >"$SALIDA/segunda.out" 2>&1
  rc=$?
  if [ $rc -ne 2 ]; then echo "humo: second copy exit code $rc, expected 2"; kill $pid; exit 1; fi
  if ! grep -q "^Ya existe una instancia del programa ejecutándose (.*)$" "$SALIDA/segunda.out"; then
    echo "humo: guard message missing:"; cat "$SALIDA/segunda.out"; kill $pid; exit 1
  fi
  kill -TERM $pid
  for _ in $(seq 1 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  if kill -0 $pid 2>/dev/null; then echo "humo: the program did not close"; kill -9 $pid; exit 1; fi
  wait $pid
  rc=$?
  if [ $rc -ne 0 ]; then echo "humo: exit code $rc after closing, expected 0"; cat "$SALIDA/primera.err"; exit 1; fi
  exit 0
'
rc=$?
[ $rc -eq 0 ] && echo "humo: ok, screenshots in $salida/bienvenida.png (welcome) and $salida/pantalla.png (after it)"
exit $rc
