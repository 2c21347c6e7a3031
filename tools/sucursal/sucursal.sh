#!/usr/bin/env bash
# A whole branch on one machine: the local server, a second sales terminal
# and a kitchen display, three real processes of the program, each in a
# network namespace of its own on one bridge, so that the single-instance
# guard and the fixed ports serve as on three machines.
#
#   sucursal.sh --programa quovi-pos --datos datos_demo --impresora impresora_virtual
#               --nube nube_local --salida DIR [--huella huella_guion] [--pantalla propia|xvfb]
#
# Layout:
#   namespace <id>-red  holds the bridge "puente" and nothing else: it has no
#                       way out, so nothing the branch sends leaves it
#   namespace <id>-srv  10.77.0.1/24  the local server (sales terminal 1)
#   namespace <id>-trm  10.77.0.2/24  sales terminal 2
#   namespace <id>-kds  10.77.0.3/24  the kitchen display
# Each sales terminal's namespace also runs a virtual printer on
# 127.0.0.1:9100 and a stand-in cloud on https://127.0.0.1:8443 (its roles
# also under /quovi), the addresses the demo folders name. Each role runs in DIR/<role>/, which
# holds a link to the program (the data folder is the executable's) and the
# demo data the role needs. Windows: on the person's display when there is
# one (--pantalla propia), else each on a virtual display of its own.
#
# Every process is started by path, tracked by its pid and stopped by pid;
# the namespaces and the bridge are removed on exit (Ctrl-C, SIGTERM or an
# error). DIR/estado lists the namespaces and pids while it runs.
# Exit codes: 0 after a stop, 1 on a failure, 3 when network namespaces
# cannot be created here (not root, no iproute2, a container without them).
set -uo pipefail

programa= datos= impresora= nube= huella= salida= pantalla=
while [ $# -gt 0 ]; do
  case "$1" in
    --programa) programa=$2; shift 2 ;;
    --datos) datos=$2; shift 2 ;;
    --impresora) impresora=$2; shift 2 ;;
    --nube) nube=$2; shift 2 ;;
    --huella) huella=$2; shift 2 ;;
    --salida) salida=$2; shift 2 ;;
    --pantalla) pantalla=$2; shift 2 ;;
    *) echo "sucursal: argumento desconocido: $1" >&2; exit 2 ;;
  esac
done
for v in programa datos impresora nube salida; do
  [ -n "${!v}" ] || { echo "sucursal: falta --$v" >&2; exit 2; }
done
for p in "$programa" "$datos" "$impresora" "$nube"; do
  [ -x "$p" ] || { echo "sucursal: $p no es un programa" >&2; exit 2; }
done
absoluto() { (cd "$(dirname "$1")" && printf '%s/%s\n' "$PWD" "$(basename "$1")"); }
programa=$(absoluto "$programa"); datos=$(absoluto "$datos")
impresora=$(absoluto "$impresora"); nube=$(absoluto "$nube")
[ -n "$huella" ] && huella=$(absoluto "$huella")
mkdir -p "$salida" && salida=$(cd "$salida" && pwd)
if [ -z "$pantalla" ]; then
  if [ -n "${DISPLAY:-}" ]; then pantalla=propia; else pantalla=xvfb; fi
fi

# --- Can this machine make namespaces? --------------------------------------
id_red="qv$$"
if ! command -v ip >/dev/null 2>&1 || ! ip netns add "$id_red-prueba" 2>/dev/null; then
  echo "sucursal: no se pueden crear espacios de red aquí (hace falta root e iproute2)" >&2
  exit 3
fi
ip netns del "$id_red-prueba"

# --- Tracking and the stop ---------------------------------------------------
pids=()          # every process started, in start order
espacios=()      # every namespace created
estado="$salida/estado"
: >"$estado"
: >"$salida/reiniciados"  # pids of roles started again during this run
anotar() { printf '%s\n' "$*" >>"$estado"; }

parar() {
  # A second signal (Ctrl-C reaches this script and run-demo, which passes
  # it on) must not cut the stop short: the namespaces are still to go.
  trap '' INT TERM
  trap - EXIT
  local i pid
  # A role started again by its "reiniciar" script counts as started here.
  if [ -f "$salida/reiniciados" ]; then
    while read -r pid; do [ -n "$pid" ] && pids+=("$pid"); done <"$salida/reiniciados"
  fi
  # Newest first: the programs, then their printers, clouds and displays.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    pid=${pids[i]}
    kill -TERM "$pid" 2>/dev/null
  done
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    pid=${pids[i]}
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then
      echo "sucursal: el proceso $pid no terminó, se detiene a la fuerza" >&2
      kill -KILL "$pid" 2>/dev/null
    fi
    wait "$pid" 2>/dev/null
  done
  for ((i = ${#espacios[@]} - 1; i >= 0; i--)); do
    ip netns del "${espacios[i]}" 2>/dev/null
  done
  anotar "detenido"
}
trap 'parar; exit 0' INT TERM
trap 'parar' EXIT

falla() { echo "sucursal: $*" >&2; exit 1; }

# Starts "$@" in the background inside namespace $1 and tracks its pid.
# `ip netns exec` replaces itself with the command, so the pid is the
# command's own.
lanzar_en() {
  local ns=$1 registro=$2
  shift 2
  ip netns exec "$ns" "$@" >"$registro" 2>&1 &
  pids+=("$!")
  anotar "pid $! $ns $(basename "$1")"
}

# --- Network -----------------------------------------------------------------
red="$id_red-red"
ip netns add "$red" || falla "no se pudo crear el espacio $red"
espacios+=("$red")
anotar "espacio $red"
ip -n "$red" link add puente type bridge || falla "no se pudo crear el puente"
ip -n "$red" link set puente up
ip -n "$red" link set lo up

declare -A direccion=([srv]=10.77.0.1 [trm]=10.77.0.2 [kds]=10.77.0.3)
for rol in srv trm kds; do
  ns="$id_red-$rol"
  ip netns add "$ns" || falla "no se pudo crear el espacio $ns"
  espacios+=("$ns")
  anotar "espacio $ns ${direccion[$rol]}"
  ip -n "$red" link add "v-$rol" type veth peer name eth0 netns "$ns" || falla "no se pudo unir $ns al puente"
  ip -n "$red" link set "v-$rol" master puente up
  ip -n "$ns" link set lo up
  ip -n "$ns" addr add "${direccion[$rol]}/24" dev eth0
  ip -n "$ns" link set eth0 up
  # The program finds its own address by routing towards an outside host;
  # the route has no gateway and the bridge has no way out, so nothing
  # ever leaves the branch.
  ip -n "$ns" route add default dev eth0
done

# --- Displays ------------------------------------------------------------------
# Sets `pantalla_rol` to the display of a role: the person's, or a virtual
# one started outside the namespaces (its socket in /tmp/.X11-unix is
# reachable from all of them). Not called in a subshell: the pid it tracks
# must reach `pids`.
pantalla_de() {
  local rol=$1
  if [ "$pantalla" = propia ]; then
    pantalla_rol=$DISPLAY
    return
  fi
  command -v Xvfb >/dev/null 2>&1 || falla "Xvfb no está instalado (scripts/install-deps)"
  local fifo="$salida/.pantalla_$rol"
  rm -f "$fifo"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$fifo" >"$salida/xvfb_$rol.log" 2>&1 &
  pids+=("$!")
  anotar "pid $! - Xvfb"
  local n
  read -r -t 20 n <"$fifo" || falla "la pantalla virtual de $rol no arrancó"
  rm -f "$fifo"
  pantalla_rol=":$n"
}

# --- The roles -------------------------------------------------------------------
declare -A nombre=([srv]=servidor [trm]=terminal [kds]=kds)
declare -A pantallas
for rol in srv trm kds; do
  ns="$id_red-$rol"
  carpeta="$salida/${nombre[$rol]}"
  rm -rf "$carpeta"
  mkdir -p "$carpeta"
  ln -f "$programa" "$carpeta/quovi-pos" 2>/dev/null || cp "$programa" "$carpeta/quovi-pos"
  "$datos" "$carpeta" --rol "${nombre[$rol]}" >"$carpeta/datos_demo.out" 2>&1 \
    || { cat "$carpeta/datos_demo.out" >&2; falla "datos_demo falló para ${nombre[$rol]}"; }
  entorno=(SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}")
  if [ "$rol" != kds ]; then
    mkdir -p "$carpeta/impresora" "$carpeta/nube"
    lanzar_en "$ns" "$carpeta/impresora.log" "$impresora" --ip 127.0.0.1 --puerto 9100 --png "$carpeta/impresora"
    lanzar_en "$ns" "$carpeta/nube.log" "$nube" --direccion 127.0.0.1 --puerto 8443 --carpeta "$carpeta/nube" \
      --catalogo "$carpeta" --ruta-base /quovi
    ca=
    for _ in $(seq 1 100); do
      ca=$(sed -n 's/^ *QUOVI_CA_ARCHIVO=//p' "$carpeta/nube.log" 2>/dev/null)
      [ -n "$ca" ] && break
      sleep 0.1
    done
    [ -n "$ca" ] || { cat "$carpeta/nube.log" >&2; falla "la nube de prueba de ${nombre[$rol]} no arrancó"; }
    entorno+=(QUOVI_CA_ARCHIVO="$ca" QUOVI_CELVO_URL=https://127.0.0.1:8443 QUOVI_REPOSITORIO_URL=https://127.0.0.1:8443)
  fi
  if [ -n "$huella" ] && [ "$rol" != kds ]; then
    mkdir -p "$carpeta/compl/hll"
    cp "$huella" "$carpeta/compl/hll/qhll.exe"
  fi
  pantalla_de "$rol"
  pantallas[$rol]=$pantalla_rol
  [ "$pantalla" = xvfb ] && entorno+=(QUOVI_GL_SOFTWARE=1)
  lanzar_en "$ns" "$carpeta/programa.log" env DISPLAY="${pantallas[$rol]}" "${entorno[@]}" "$carpeta/quovi-pos"
  # The one command that starts this role again, with these same settings,
  # after its process died (the branch's stop ends it too).
  {
    echo '#!/usr/bin/env bash'
    echo "# Starts ${nombre[$rol]} again in its namespace, as sucursal.sh started it."
    printf 'ip netns exec %q env DISPLAY=%q' "$ns" "${pantallas[$rol]}"
    printf ' %q' "${entorno[@]}" "$carpeta/quovi-pos"
    printf ' >>%q 2>&1 &\n' "$carpeta/programa.log"
    printf 'echo "$!" >>%q\n' "$salida/reiniciados"
    printf 'echo "%s: pid $!"\n' "${nombre[$rol]}"
  } >"$carpeta/reiniciar"
  chmod +x "$carpeta/reiniciar"
done

cat <<EOF
sucursal: en marcha (Ctrl-C para detener todo)
  servidor local  ${direccion[srv]}  pantalla ${pantallas[srv]}  carpeta $salida/servidor
  terminal 2      ${direccion[trm]}  pantalla ${pantallas[trm]}  carpeta $salida/terminal
  pantalla cocina ${direccion[kds]}  pantalla ${pantallas[kds]}  carpeta $salida/kds
  tickets (PNG):  $salida/servidor/impresora  $salida/terminal/impresora
  registros:      $salida/*/programa.log, impresora.log, nube.log
  reiniciar:      sudo $salida/<servidor|terminal|kds>/reiniciar  (un papel cuyo proceso murió)
EOF
anotar "listo"
if [ "$pantalla" = xvfb ]; then
  echo "  capturas:       import -display <pantalla> -window root captura.png"
fi
# Waits for a signal; `wait` returns when a trapped signal arrives.
while :; do
  wait -n 2>/dev/null || sleep 1
  vivos=0
  for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null && vivos=1; done
  [ $vivos -eq 1 ] || { echo "sucursal: todos los procesos terminaron" >&2; break; }
done
