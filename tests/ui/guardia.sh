#!/usr/bin/env bash
# The single-instance guard as real processes:
#   guardia.sh <quovi-pos> <datos_demo> <output folder>
# 1. a guard port setting that is not a whole number from 1 to 65535 ends the
#    program with exit code 2 and a clear line (it used to become 6427);
# 2. a foreign listener on the guard port gives the guard's message, exit 2;
# 3. under a virtual display, a first copy runs on a demo folder whose
#    catalogue lists a table with a 100,000-character name (its toast used
#    to abort the window), and a second copy with another port on the same
#    folder is refused by the folder's lock (it used to run beside it);
#    the first copy is still drawing afterwards and closes with code 0.
# Exits 77 (skipped) when Xvfb is missing, after the checks that need none.
set -uo pipefail
programa=${1:?program}
demo=${2:?datos_demo}
salida=${3:?output folder}
fallo() { echo "guardia: $*"; exit 1; }

mkdir -p "$salida"
carpeta="$salida/carpeta"
rm -rf "$carpeta"
mkdir -p "$carpeta"
ln -f "$programa" "$carpeta/quovi-pos" 2>/dev/null || cp "$programa" "$carpeta/quovi-pos"
programa="$carpeta/quovi-pos"

puerto_libre() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])' 2>/dev/null \
    || echo $((20000 + RANDOM % 20000))
}
# A key and vector of this test's own for every file it writes and reads.
export QUOVI_CLAVE_DATOS=4a1c0e7b9d2f3a5c6e8b0d1f2a4c6e8b0d2f4a6c8e0b2d4f6a8c0e2b4d6f8a0c
export QUOVI_IV_DATOS=0f1e2d3c4b5a69788796a5b4c3d2e1f0
export QUOVI_GL_SOFTWARE=1 SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# 1. Port settings that are not a port.
for valor in abc 0 65536 " 80" 6427x -1; do
  texto=$(QUOVI_PUERTO_INSTANCIA="$valor" "$programa" 2>&1)
  rc=$?
  [ $rc -eq 2 ] || fallo "port '$valor': exit code $rc, expected 2: $texto"
  grep -q "^QUOVI_PUERTO_INSTANCIA no es un puerto válido: \"$valor\" (se espera un número entero de 1 a 65535)$" \
    <<<"$texto" || fallo "port '$valor': unclear message: $texto"
done

# 2. Another program listening on the guard port.
puerto=$(puerto_libre)
python3 -c '
import socket, sys, time
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", int(sys.argv[1]))); s.listen(1)
open(sys.argv[2], "w").close()
time.sleep(60)' "$puerto" "$salida/escuchando" &
ajeno=$!
for _ in $(seq 1 100); do [ -f "$salida/escuchando" ] && break; sleep 0.1; done
[ -f "$salida/escuchando" ] || { kill $ajeno; fallo "the foreign listener did not start"; }
texto=$(QUOVI_PUERTO_INSTANCIA=$puerto "$programa" 2>&1)
rc=$?
kill $ajeno 2>/dev/null
wait $ajeno 2>/dev/null
rm -f "$salida/escuchando"
[ $rc -eq 2 ] || fallo "foreign listener: exit code $rc, expected 2: $texto"
grep -q "^Ya existe una instancia del programa ejecutándose (Address already in use (os error 98))$" <<<"$texto" \
  || fallo "foreign listener: message: $texto"

# 3. Two copies on one folder, with a long text from a damaged catalogue.
command -v xvfb-run >/dev/null 2>&1 && command -v Xvfb >/dev/null 2>&1 \
  || { echo "guardia: Xvfb missing, the two-copy check skipped"; exit 77; }
"$demo" "$carpeta" >/dev/null || fallo "datos_demo failed"
largo=$(head -c 100000 /dev/zero | tr '\0' 'n')
printf '{"usuarios":{"tipo":"usuarios","version":"u1","version_app":"2.0.7","nom_arch":"%s"}}' "$largo" \
  | openssl enc -aes-256-cbc -K "$QUOVI_CLAVE_DATOS" -iv "$QUOVI_IV_DATOS" >"$carpeta/data/b/cat" \
  || fallo "cannot write the catalogue index"

aviso="$salida/primer_cuadro"
rm -f "$aviso"
export PROGRAMA=$programa SALIDA=$salida AVISO=$aviso CARPETA=$carpeta
export PUERTO_A=$(puerto_libre) PUERTO_B=$(puerto_libre)
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  set -u
  fallo() { echo "guardia: $*"; kill $pid 2>/dev/null; exit 1; }
  QUOVI_PUERTO_INSTANCIA=$PUERTO_A QUOVI_AVISO_CUADRO=$AVISO "$PROGRAMA" >"$SALIDA/a.out" 2>"$SALIDA/a.err" &
  pid=$!
  for _ in $(seq 1 300); do
    [ -f "$AVISO" ] && break
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
  done
  [ -f "$AVISO" ] || { cat "$SALIDA/a.err"; fallo "no first frame"; }

  texto=$(QUOVI_PUERTO_INSTANCIA=$PUERTO_B "$PROGRAMA" 2>&1)
  rc=$?
  [ $rc -eq 2 ] || fallo "second copy on the same folder: exit code $rc, expected 2: $texto"
  [ "$texto" = "Ya existe una instancia del programa ejecutándose (la carpeta de datos \"$CARPETA\" está en uso)" ] \
    || fallo "second copy: message: $texto"

  # The loader reads the catalogue 2 s after start; the long toast is then
  # drawn at every frame.
  for _ in $(seq 1 200); do
    grep -q "^Catálogo: no se pudo leer data.a.nnnn" "$SALIDA/a.err" 2>/dev/null && break
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
  done
  grep -q "^Catálogo: no se pudo leer data.a.nnnn" "$SALIDA/a.err" || { tail -c 2000 "$SALIDA/a.err"; fallo "no long toast"; }
  sleep 2
  kill -0 $pid 2>/dev/null || { tail -c 2000 "$SALIDA/a.err"; fallo "the first copy ended with the long toast"; }
  linea=$(grep "^Catálogo: no se pudo leer" "$SALIDA/a.err" | head -n 1)
  [ ${#linea} -le 65536 ] || fallo "a stderr line longer than 64 KiB"
  kill -TERM $pid
  for _ in $(seq 1 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  kill -0 $pid 2>/dev/null && { kill -9 $pid; fallo "the first copy did not close"; }
  wait $pid
  rc=$?
  [ $rc -eq 0 ] || { tail -c 2000 "$SALIDA/a.err"; fallo "exit code $rc after closing, expected 0"; }
  exit 0
'
rc=$?
[ $rc -eq 0 ] && echo "guardia: ok"
exit $rc
