#!/usr/bin/env bash
# Smoke test of the real program under a virtual display:
#   humo.sh <quovi-pos> <output folder> [<datos_demo>]
# Starts the program (software GL allowed, dummy audio, a free guard port),
# waits for its first frame, keeps a screenshot of the welcome screen and
# one of the screen it routes to, checks that a second copy is
# refused with exit code 2 and the guard message, and that closing the window
# (SIGTERM, which SDL delivers as a quit request) ends it with code 0.
# Given the demo writer, it then opens the program on the demo branch, logs
# in with "1111", keeps screenshots of its welcome screen (bienvenida_demo.png),
# login screen (entrar.png) and main menu (menu.png), and checks that the
# pictures of the menu's tiles (logout and the five options) differ.
# Exits 77 (skipped) when Xvfb is not installed.
set -uo pipefail
programa=${1:?program}
salida=${2:?output folder}
datos_demo=${3:-}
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
# Every wait below ends as soon as what it waits for is there; its limit is
# what a loaded two-core machine needs (software GL draws slowly there), in
# seconds, the same for each wait.
export LIMITE=${QUOVI_HUMO_LIMITE:-120}

xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  set -u
  "$PROGRAMA" >"$SALIDA/primera.out" 2>"$SALIDA/primera.err" &
  pid=$!
  fin=$((SECONDS + LIMITE))
  while [ ! -f "$AVISO" ] && [ $SECONDS -lt $fin ]; do
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -f "$AVISO" ]; then
    echo "humo: no first frame"; cat "$SALIDA/primera.err"; kill $pid 2>/dev/null; exit 1
  fi
  # The welcome screen shows for 2 s from its first frame, then routes (a
  # fresh folder: to the device-link screen): the second picture is taken
  # once (100, 700), on the welcome screen'"'"'s dark ground, has another colour.
  if command -v import >/dev/null 2>&1; then
    pixel() { convert "$1" -crop "1x1+$2+$3" +repage -depth 8 txt:- | tail -n 1 | grep -o "#[0-9A-F]\{6\}"; }
    import -window root "$SALIDA/bienvenida.png" || echo "humo: screenshot failed"
    fondo=$(pixel "$SALIDA/bienvenida.png" 100 700)
    fin=$((SECONDS + LIMITE))
    otra=0
    while [ $SECONDS -lt $fin ]; do
      sleep 0.5
      import -window root "$SALIDA/pantalla.png" 2>/dev/null || continue
      [ "$(pixel "$SALIDA/pantalla.png" 100 700)" != "$fondo" ] && { otra=1; break; }
    done
    [ $otra -eq 1 ] || echo "humo: the welcome screen did not route on"
  fi
  "$PROGRAMA" >"$SALIDA/segunda.out" 2>&1
  rc=$?
  if [ $rc -ne 2 ]; then echo "humo: second copy exit code $rc, expected 2"; kill $pid; exit 1; fi
  if ! grep -q "^Ya existe una instancia del programa ejecutándose (.*)$" "$SALIDA/segunda.out"; then
    echo "humo: guard message missing:"; cat "$SALIDA/segunda.out"; kill $pid; exit 1
  fi
  kill -TERM $pid
  fin=$((SECONDS + LIMITE))
  while kill -0 $pid 2>/dev/null && [ $SECONDS -lt $fin ]; do sleep 0.1; done
  if kill -0 $pid 2>/dev/null; then echo "humo: the program did not close"; kill -9 $pid; exit 1; fi
  wait $pid
  rc=$?
  if [ $rc -ne 0 ]; then echo "humo: exit code $rc after closing, expected 0"; cat "$SALIDA/primera.err"; exit 1; fi
  exit 0
'
rc=$?
[ $rc -eq 0 ] || exit $rc
echo "humo: ok, screenshots in $salida/bienvenida.png (welcome) and $salida/pantalla.png (after it)"
[ -n "$datos_demo" ] || exit 0

# --- The main menu of the demo branch ------------------------------------
[ -x "$datos_demo" ] || { echo "humo: demo writer $datos_demo not built"; exit 1; }
for h in import convert compare xdotool; do
  command -v $h >/dev/null 2>&1 || { echo "humo: $h missing (scripts/install-deps)"; exit 1; }
done
demo="$salida/demo"
rm -rf "$demo"
mkdir -p "$demo"
ln -f "$programa" "$demo/quovi-pos" 2>/dev/null || cp "$programa" "$demo/quovi-pos"
"$datos_demo" "$demo" >"$salida/datos_demo.out" 2>&1 || { echo "humo: demo writer failed"; cat "$salida/datos_demo.out"; exit 1; }
rm -f "$aviso" "$salida/menu.png" "$salida/entrar.png" "$salida/bienvenida_demo.png"
export PROGRAMA="$demo/quovi-pos"
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  set -u
  # The colour of one pixel of a picture, as #RRGGBB.
  pixel() { convert "$1" -crop "1x1+$2+$3" +repage -depth 8 txt:- | tail -n 1 | grep -o "#[0-9A-F]\{6\}"; }
  # Waits (at most $LIMITE s) until the point ($2, $3) has the colour $1. (700,
  # 100) lies on the login screen'"'"'s white logo panel and on the welcome
  # screen'"'"'s dark ground, clear of the logo'"'"'s white rim; (700, 150) on the
  # menu'"'"'s body, where the restaurant view (the first tile of "1111")
  # draws its floor map'"'"'s frame.
  esperar_color() {
    local fin=$((SECONDS + LIMITE))
    while [ $SECONDS -lt $fin ]; do
      import -window root "$SALIDA/paso.png" 2>/dev/null && [ "$(pixel "$SALIDA/paso.png" "$2" "$3")" = "$1" ] && return 0
      kill -0 $pid 2>/dev/null || return 1
      sleep 0.5
    done
    return 1
  }
  "$PROGRAMA" >"$SALIDA/demo.out" 2>"$SALIDA/demo.err" &
  pid=$!
  fin() { kill -TERM $pid 2>/dev/null; wait $pid 2>/dev/null; }
  limite=$((SECONDS + LIMITE))
  while [ ! -f "$AVISO" ] && [ $SECONDS -lt $limite ]; do
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
  done
  [ -f "$AVISO" ] && import -window root "$SALIDA/bienvenida_demo.png"
  if ! esperar_color "#FFFFFF" 700 100; then
    echo "humo: the demo branch did not reach the login screen"; cat "$SALIDA/demo.err"; fin; exit 1
  fi
  cp "$SALIDA/paso.png" "$SALIDA/entrar.png"
  xdotool type --delay 80 1111 && xdotool key Return
  if ! esperar_color "#F0F0F0" 700 150; then
    echo "humo: \"1111\" did not open the main menu"; cat "$SALIDA/demo.out"; fin; exit 1
  fi
  # The tiles stand in the left column on its plain panel: runs of rows
  # where x = 9 is not the panel colour. Each tile holds a 52-point icon
  # 6 points inside its frame; an icon mask is what differs from the tile fill.
  mosaicos() {
    local fondo
    fondo=$(pixel "$SALIDA/menu.png" 2 200)
    convert "$SALIDA/menu.png" -crop 1x800+9+0 +repage -depth 8 txt:- \
      | awk -v f="$fondo" "NR > 1 { split(\$1, a, /[,:]/); y = a[2]; c = \$3;
          if (c != f && !dentro) { dentro = 1; y0 = y }
          if (c == f && dentro) { dentro = 0; if (y - y0 >= 40) print y0, y - 1 } }" >"$SALIDA/mosaicos.txt"
    wc -l <"$SALIDA/mosaicos.txt"
  }
  # The picture of the menu once its six tiles are drawn.
  limite=$((SECONDS + LIMITE))
  n=0
  while [ $SECONDS -lt $limite ]; do
    sleep 0.5
    import -window root "$SALIDA/menu.png" || { echo "humo: screenshot failed"; fin; exit 1; }
    n=$(mosaicos)
    [ "$n" -ge 6 ] && break
  done
  fin
  if [ "$n" -lt 6 ]; then echo "humo: $n tiles found in the menu, expected 6"; exit 1; fi
  i=0
  while read -r y0 y1; do
    relleno=$(pixel "$SALIDA/menu.png" 9 $(( (y0 + y1) / 2 )))
    convert "$SALIDA/menu.png" -crop "52x52+12+$((y0 + 6))" +repage -fuzz 12% -fill black -opaque "$relleno" \
      -fill white +opaque black "$SALIDA/mosaico_$i.png"
    i=$((i + 1))
  done <"$SALIDA/mosaicos.txt"
  for a in $(seq 0 $((n - 1))); do
    for b in $(seq $((a + 1)) $((n - 1))); do
      d=$(compare -metric AE "$SALIDA/mosaico_$a.png" "$SALIDA/mosaico_$b.png" null: 2>&1 | cut -d" " -f1)
      case "$d" in ""|*[!0-9]*) echo "humo: cannot compare tiles $a and $b: $d"; exit 1 ;; esac
      if [ "$d" -lt 80 ]; then
        echo "humo: tiles $a and $b show the same picture ($d pixels apart)"; exit 1
      fi
    done
  done
  echo "humo: $n menu tiles, each with its own picture"
  exit 0
'
rc=$?
rm -f "$salida/paso.png"
[ $rc -eq 0 ] && echo "humo: ok, main menu in $salida/menu.png"
exit $rc
