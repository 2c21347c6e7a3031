#!/usr/bin/env bash
# Two real nodes of a branch over a network of their own: network namespaces
# named after this script's pid for the server, the terminal and a bridge,
# joined by veth pairs on 192.168.77.0/24; nothing is created in the host's
# namespace and nothing is addressed outside these. The terminal's default
# route is its veth, with no gateway, so its local address is found by the
# route probe and the server by the real scan (echo, sync identity, the
# neighbour table).
#
#   espacios_red.sh NODO_VIREON DATOS_DEMO
#
# Exit 77 (skipped) with the reason when namespaces cannot be made here.
set -u
nodo=$1
demo=$2
saltar() { echo "SALTADO: $*"; exit 77; }
fallar() { echo "FALLA: $*"; for f in "$tmp"/*.out "$tmp"/*.err; do echo "== $f"; tail -n 20 "$f"; done; exit 1; }

[ "$(id -u)" = 0 ] || saltar "los espacios de red necesitan privilegios de root"
command -v ip >/dev/null 2>&1 || saltar "falta ip (iproute2)"

p=$$
ns_s=quovi_s_$p ns_t=quovi_t_$p ns_b=quovi_b_$p
tmp=$(mktemp -d)
pids=()
limpiar() {
  for x in "${pids[@]}"; do kill -9 "$x" 2>/dev/null; done
  wait 2>/dev/null
  for n in "$ns_s" "$ns_t" "$ns_b"; do ip netns del "$n" 2>/dev/null; done
  rm -rf "$tmp"
}
trap limpiar EXIT

ip netns add "$ns_b" 2>"$tmp/ns.err" || saltar "no se pudo crear un espacio de red: $(cat "$tmp/ns.err")"
ip netns add "$ns_s" && ip netns add "$ns_t" || fallar "espacios"
ip -n "$ns_b" link add br0 type bridge && ip -n "$ns_b" link set br0 up || fallar "puente"
# Both ends of each pair are made inside the namespaces.
ip link add vs netns "$ns_s" type veth peer name bs netns "$ns_b" || saltar "no se pudo crear un par veth"
ip link add vt netns "$ns_t" type veth peer name bt netns "$ns_b" || fallar "par veth de la terminal"
for e in bs bt; do ip -n "$ns_b" link set "$e" master br0 && ip -n "$ns_b" link set "$e" up || fallar "$e"; done
ip -n "$ns_s" addr add 192.168.77.9/24 dev vs && ip -n "$ns_s" link set vs up && ip -n "$ns_s" link set lo up || fallar "vs"
ip -n "$ns_t" addr add 192.168.77.5/24 dev vt && ip -n "$ns_t" link set vt up && ip -n "$ns_t" link set lo up || fallar "vt"
ip -n "$ns_t" route add default dev vt || fallar "ruta"

"$demo" "$tmp/s" --rol servidor >/dev/null || fallar "datos del servidor"
"$demo" "$tmp/t" --rol terminal >/dev/null || fallar "datos de la terminal"

# A node: its input is a fifo kept open on a descriptor, its output a file.
iniciar() {  # name namespace args...
  local nombre=$1 ns=$2
  shift 2
  rm -f "$tmp/$nombre.in"
  mkfifo "$tmp/$nombre.in"
  ip netns exec "$ns" "$nodo" "$@" <"$tmp/$nombre.in" >"$tmp/$nombre.out" 2>"$tmp/$nombre.err" &
  pids+=($!)
  eval "pid_$nombre=$!"
}
preguntar() {  # descriptor name command: the answer line
  local fd=$1 nombre=$2 antes
  antes=$(wc -l <"$tmp/$nombre.out")
  echo "$3" >&"$fd"
  for _ in $(seq 1 600); do
    if [ "$(wc -l <"$tmp/$nombre.out")" -gt "$antes" ]; then tail -n 1 "$tmp/$nombre.out"; return; fi
    sleep 0.1
  done
  echo "(sin respuesta)"
}
esperar() {  # seconds description command...
  local s=$1 d=$2
  shift 2
  for _ in $(seq 1 $((s * 5))); do "$@" && return 0; sleep 0.2; done
  fallar "$d"
}

iniciar s "$ns_s" "$tmp/s" --escuchar 192.168.77.9:6453 --rol servidor
exec 5>"$tmp/s.in"
esperar 30 "el servidor no escucha" grep -q "escuchando 192.168.77.9:6453" "$tmp/s.out"

iniciar t "$ns_t" "$tmp/t" --rol terminal
exec 6>"$tmp/t.in"
conectado() { preguntar 6 t estado | grep -q '"reconectar":false.*"error":null'; }
esperar 60 "la terminal no encontró al servidor" conectado

id=$(preguntar 6 t "cuenta 7")
case "$id" in ""|error*|"(sin respuesta)") fallar "cuenta: $id" ;; esac
preguntar 5 s estado | grep -q "\"$id\":[1-9]" || fallar "el índice del servidor no lista la cuenta $id"
preguntar 6 t estado | grep -q "\"$id\":[1-9]" || fallar "la terminal no tomó la versión de la cuenta $id"

mac=$(ip -n "$ns_s" link show vs | awk '/link\/ether/ {print toupper($2)}')
[ "$(preguntar 6 t "ip-de-mac $mac")" = 192.168.77.9 ] || fallar "ip-de-mac $mac"

# The server is killed and started again within 5 s.
kill -9 "$pid_s"
wait "$pid_s" 2>/dev/null
exec 5>&-
conectando() { preguntar 6 t estado | grep -Eq '"reconectar":true,"intentos":[0-5],'; }
esperar 20 "la terminal no pasó a Conectando" conectando
iniciar s "$ns_s" "$tmp/s" --escuchar 192.168.77.9:6453 --rol servidor
exec 5>"$tmp/s.in"
esperar 30 "el servidor no volvió a escuchar" grep -q "escuchando" "$tmp/s.out"
esperar 60 "la terminal no se reconectó" conectado
echo "bien: servidor hallado, cuenta $id en el servidor, $mac -> 192.168.77.9, reconexión"
exit 0
