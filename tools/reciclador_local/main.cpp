// The stand-in cash recycler as a program:
//   reciclador_local CARPETA [--puerto N] [--estados "E:15050:10000,F:15050:15050"]
// writes a fresh certificate authority and server certificate into CARPETA
// (the client trusts CARPETA/ca.pem through QUOVI_RECICLADOR_CA), serves on
// 127.0.0.1, prints "escuchando 127.0.0.1:PUERTO" and logs each raw query on
// its standard output until its input ends.
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "nube_local/certificados.hpp"
#include "reciclador_local/reciclador_local.hpp"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "uso: reciclador_local CARPETA [--puerto N] [--estados LETRA:TOTAL:INSERTADO,...]\n";
    return 2;
  }
  std::uint16_t puerto = 0;
  std::string estados;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--puerto") puerto = static_cast<std::uint16_t>(std::stoi(argv[i + 1]));
    else if (a == "--estados") estados = argv[i + 1];
  }
  auto c = nube_local::crear_certificados(argv[1]);
  if (!c) {
    std::cerr << c.error() << '\n';
    return 1;
  }
  reciclador_local::RecicladorLocal r({"127.0.0.1", puerto, c->servidor, c->servidor_clave});
  if (!r.activo()) {
    std::cerr << r.error_inicio() << '\n';
    return 1;
  }
  {
    std::stringstream ss(estados);
    for (std::string e; std::getline(ss, e, ',');) {
      std::stringstream partes(e);
      std::string letra, total, dentro;
      std::getline(partes, letra, ':');
      std::getline(partes, total, ':');
      std::getline(partes, dentro, ':');
      r.guion().estados.push_back(reciclador_local::RecicladorLocal::estado(total, letra, dentro));
    }
  }
  std::cout << "escuchando " << r.host() << std::endl;
  std::thread registro([&r] {
    std::size_t vistas = 0;
    for (;;) {
      auto c = r.consultas();
      for (; vistas < c.size(); ++vistas) std::cout << c[vistas] << std::endl;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  registro.detach();
  for (std::string l; std::getline(std::cin, l);) {
  }
  r.detener();
  return 0;
}
