#pragma once
// Typed record files: one record (or one table of records) per file, as its
// compact JSON text, enciphered, replaced atomically. A file holds nothing
// else: no header, version, length, digest or type tag; its folder and name
// alone say what it holds.
//
//   deserializar_bytes<T>(bytes, cifrado)       the file's bytes → T
//   leer_archivo<T>(base, carpeta, nombre, cifrado)   a named file → T, or absent
//   escribir<T>(base, carpeta, nombre, valor, cifrar) T → a named file
//
// `base` is the data folder (archivos.hpp).
//
// Every caller of the system passes the flags as true; false reads or writes
// plain JSON. Error texts: the file layer's (archivos.hpp) and the cipher's
// (cifrado.hpp) unchanged; "No se pudo deserealizar bytes json, " with the
// JSON reader's description (ending " at line L column C"); "No se pudo
// serealizar {nombre}: " with the writer's.
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "basedatos/archivos.hpp"
#include "basedatos/cifrado.hpp"
#include "librerias/resultado.hpp"
#include "modelo/registro.hpp"

namespace basedatos {

/// Reads one T from a file's bytes, deciphering them first when `cifrado`.
/// White space may follow the JSON value; anything else is refused.
template <class T>
Resultado<T> deserializar_bytes(std::string bytes, bool cifrado) {
  if (cifrado) {
    auto claro = cifrado::desencriptar(std::move(bytes));
    if (!claro) return falla(std::move(claro.error()));
    bytes = std::move(*claro);
  }
  auto valor = modelo::deserializar<T>(std::string_view(bytes));
  if (!valor) return falla("No se pudo deserealizar bytes json, " + valor.error());
  return std::move(*valor);
}

/// Reads the named file as one T; absent when the file is missing or (unless
/// `vacio` says otherwise) empty.
template <class T>
Resultado<std::optional<T>> leer_archivo(const std::filesystem::path& base, std::string_view carpeta,
                                         std::string_view nombre, bool cifrado,
                                         archivos::Vacio vacio = archivos::Vacio::ausente) {
  auto bytes = archivos::leer_archivo_local(base, carpeta, nombre, vacio);
  if (!bytes) return falla(std::move(bytes.error()));
  if (!*bytes) return std::optional<T>{};
  auto valor = deserializar_bytes<T>(std::move(**bytes), cifrado);
  if (!valor) return falla(std::move(valor.error()));
  return std::optional<T>(std::move(*valor));
}

/// The bytes of a record file for `valor`: its compact JSON, enciphered when
/// `cifrar`.
template <class T>
Resultado<std::string> bytes_de_registro(std::string_view nombre, const T& valor, bool cifrar) {
  std::string texto;
  try {
    texto = modelo::serializar(valor);
  } catch (const std::exception& e) {
    return falla(fmt::format("No se pudo serealizar {}: {}", nombre, e.what()));
  }
  if (!cifrar) return texto;
  return cifrado::encriptar(std::move(texto));
}

/// Writes `valor` as the named file: the folder is created when missing and
/// the file replaced atomically; a failure leaves the previous file whole.
template <class T>
Resultado<void> escribir(const std::filesystem::path& base, std::string_view carpeta, std::string_view nombre,
                         const T& valor, bool cifrar) {
  auto bytes = bytes_de_registro(nombre, valor, cifrar);
  if (!bytes) return falla(std::move(bytes.error()));
  return archivos::escribir_archivo(base, carpeta, nombre, std::move(*bytes));
}

}  // namespace basedatos
