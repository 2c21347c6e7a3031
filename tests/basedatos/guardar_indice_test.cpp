// Record saves and the local file index: the server and client table,
// expiries from the business date, the clearing of marks, the volatile
// state, failed writes, the refused keys, kinds that clash, and saves that
// race for one key.
#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "almacen_partes.hpp"
#include "basedatos/cuentas.hpp"
#include "basedatos/guardar.hpp"
#include "basedatos/ordenes.hpp"

namespace guardar_indice_test {

namespace fs = std::filesystem;
using basedatos::IndiceArchivoLocal;
using basedatos::TipoArchivoLocal;
using librerias::tiempo::Fecha;
using prueba::Llamada;

class Guardar : public prueba::ConPartes {
 protected:
  basedatos::cuentas::Cuenta cuenta(std::string id, bool cerrada = false) {
    basedatos::cuentas::Cuenta c;
    c.id = std::move(id);
    c.cerrado = cerrada;
    return c;
  }
  // Saves under the account's own id, and applies the expiry rule these tests rely on: 5 days for
  // a closed account, none for an open one.
  Resultado<std::uint64_t> guardar_cuenta(const basedatos::cuentas::Cuenta& c) {
    return basedatos::guardar(partes_, TipoArchivoLocal::Cuentas, c.id, c,
                              c.cerrado ? std::optional<std::uint64_t>(5) : std::nullopt);
  }
};

// On the server each key counts its own versions from 1: X1 goes 1, then 2, while X2 stays at 1.
TEST_F(Guardar, EnElServidor) {
  ASSERT_EQ(*guardar_cuenta(cuenta("X1")), 1u);
  auto leida = basedatos::leer_archivo<basedatos::cuentas::Cuenta>(base(), "data\\c\\", "X1", true);
  ASSERT_TRUE(leida && *leida);
  EXPECT_EQ((*leida)->id, "X1");
  ASSERT_EQ(*guardar_cuenta(cuenta("X2")), 1u);
  ASSERT_EQ(*guardar_cuenta(cuenta("X1")), 2u);

  auto trn = trn_en_disco();
  ASSERT_TRUE(trn);
  // The index read back from disk must equal the one in memory after the saves, order included.
  EXPECT_EQ(*trn, indice());
  ASSERT_EQ(trn->size(), 2u);
  EXPECT_EQ(trn->en(0).first, "X1");  // an updated entry keeps its place
  const IndiceArchivoLocal& e = trn->en(0).second;
  EXPECT_EQ(e.tipo, TipoArchivoLocal::Cuentas);
  EXPECT_EQ(e.carp, "data\\c\\");
  EXPECT_EQ(e.version_local, 2u);
  EXPECT_EQ(e.version_nube, 0u);
}

TEST_F(Guardar, EnOtraTerminal) {
  ser_servidor(false);
  IndiceArchivoLocal jalada;
  jalada.tipo = TipoArchivoLocal::Cuentas;
  jalada.carp = "data\\c\\";
  jalada.version_local = 5;  // pulled from the server
  // The entry is put straight into the index, with no file behind it, as the starting point for
  // the save below.
  partes_.indice_local->bloquear()->insertar("X1", jalada);

  // The version drops from 5 to 0 instead of rising to 6, and saving X2 twice leaves it at 0: off
  // the server, saves do not count versions.
  EXPECT_EQ(*guardar_cuenta(cuenta("X1")), 0u);
  EXPECT_EQ(*guardar_cuenta(cuenta("X2")), 0u);
  EXPECT_EQ(*guardar_cuenta(cuenta("X2")), 0u);
  EXPECT_EQ(indice().buscar("X1")->version_local, 0u);
  EXPECT_EQ(indice().buscar("X2")->version_local, 0u);
  EXPECT_EQ(indice().buscar("X2")->carp, "data\\c\\");
  EXPECT_TRUE(prueba::nombres_en(base()).empty());  // nothing on disk, no trn
}

TEST_F(Guardar, CaducidadDesdeLaFechaDeNegocio) {
  struct Caso {
    Fecha dob;
    std::optional<std::uint64_t> dias;
    std::optional<Fecha> esperada;
  };
  // The expiry is the business date plus `dias`, across leap days and year ends. 2147483647 is the
  // largest count a signed 32-bit integer holds; one more gives no expiry, as does a result past
  // ANIO_MAX.
  const std::vector<Caso> casos = {
      {{2025, 3, 10}, 5, Fecha{2025, 3, 15}},
      {{2025, 3, 10}, 1, Fecha{2025, 3, 11}},
      {{2024, 2, 28}, 1, Fecha{2024, 2, 29}},
      {{2025, 12, 31}, 1, Fecha{2026, 1, 1}},
      {{1970, 1, 1}, 5, Fecha{1970, 1, 6}},  // never set
      {{2025, 3, 10}, std::nullopt, std::nullopt},
      {{2025, 3, 10}, 2147483647ull, librerias::tiempo::sumar_dias({2025, 3, 10}, 2147483647)},
      {{2025, 3, 10}, 2147483648ull, std::nullopt},
      {{librerias::tiempo::ANIO_MAX, 12, 31}, 1, std::nullopt},
  };
  for (const Caso& c : casos) {
    dob(c.dob);
    const auto r = basedatos::caducidad(partes_, c.dias);
    // Adding 2147483647 days lands millions of years ahead. If that passes ANIO_MAX, caducidad
    // must give no date, so the table's own sum is not the expected value.
    if (c.esperada && c.esperada->anio > librerias::tiempo::ANIO_MAX) {
      EXPECT_FALSE(r);
      continue;
    }
    EXPECT_EQ(r, c.esperada) << librerias::tiempo::texto_fecha(c.dob);
  }

  // An account closed gets 5 days; saved open again, none.
  dob({2025, 3, 10});
  ASSERT_TRUE(guardar_cuenta(cuenta("C1", true)));
  EXPECT_EQ(trn_en_disco()->buscar("C1")->caducidad, (Fecha{2025, 3, 15}));
  // The save replaces the expiry even when the new one is empty; keeping the old date would leave
  // an open account due on March 15.
  ASSERT_TRUE(guardar_cuenta(cuenta("C1", false)));
  EXPECT_EQ(trn_en_disco()->buscar("C1")->caducidad, std::nullopt);
  // A kitchen order: 1 day, always.
  basedatos::ordenes::Orden o;
  ASSERT_TRUE(basedatos::guardar(partes_, TipoArchivoLocal::Ordenes, "13D2MX4W03.Vid(5).2.1", o, 1));
  EXPECT_EQ(indice().buscar("13D2MX4W03.Vid(5).2.1")->caducidad, (Fecha{2025, 3, 11}));
}

TEST_F(Guardar, CadaGuardadoLimpiaLasMarcas) {
  // Both roles reuse the key M1. The second round puts the marked entry over what the first one
  // left, so each starts from the same state.
  for (bool servidor : {true, false}) {
    ser_servidor(servidor);
    IndiceArchivoLocal marcada;
    marcada.tipo = TipoArchivoLocal::Cuentas;
    marcada.carp = "data\\c\\";
    marcada.version_local = 3;
    marcada.version_nube = 7;
    marcada.borrar = true;
    marcada.error = "respaldo fallido";
    marcada.caducidad = Fecha{2020, 1, 1};
    partes_.indice_local->bloquear()->insertar("M1", marcada);
    // The server goes on from the stored version, 3 + 1 = 4; the other terminal sets it to 0.
    // Either way the marks go and the cloud version stays at 7.
    ASSERT_EQ(*guardar_cuenta(cuenta("M1")), servidor ? 4u : 0u);
    const IndiceArchivoLocal e = *indice().buscar("M1");
    EXPECT_FALSE(e.borrar);
    EXPECT_EQ(e.error, std::nullopt);
    EXPECT_EQ(e.caducidad, std::nullopt);
    EXPECT_EQ(e.version_nube, 7u);
    EXPECT_EQ(e.carp, "data\\c\\");
  }
}

TEST_F(Guardar, VersionQueDaLaVuelta) {
  IndiceArchivoLocal e;
  e.tipo = TipoArchivoLocal::Cuentas;
  e.carp = "data\\c\\";
  e.version_local = UINT64_MAX;
  partes_.indice_local->bloquear()->insertar("W1", e);
  // The version is unsigned, so UINT64_MAX + 1 wraps to 0 and the save still succeeds.
  EXPECT_EQ(*guardar_cuenta(cuenta("W1")), 0u);
}

TEST_F(Guardar, ElEstadoVolatilNoEscribe) {
  // Each call raises the version of the "000" entry in memory only; not even the index file is
  // created.
  EXPECT_EQ(*basedatos::guardar_volatil(partes_), 1u);
  EXPECT_EQ(*basedatos::guardar_volatil(partes_), 2u);
  EXPECT_EQ(*basedatos::guardar_volatil(partes_), 3u);
  EXPECT_TRUE(prueba::nombres_en(base()).empty());
  const IndiceArchivoLocal v = *indice().buscar("000");
  EXPECT_EQ(v.tipo, TipoArchivoLocal::Volatil);
  EXPECT_EQ(v.carp, "");
  // The next save of another kind carries it to the disk.
  ASSERT_TRUE(guardar_cuenta(cuenta("X1")));
  EXPECT_EQ(trn_en_disco()->buscar("000")->version_local, 3u);
  // "b" holds the index and "c" the account. The volatile entry has an empty folder text and gets
  // no folder of its own.
  EXPECT_EQ(prueba::nombres_en(base() / "data"), (std::vector<std::string>{"b", "c"}));
}

TEST_F(Guardar, EscrituraFallida) {
  ASSERT_EQ(*guardar_cuenta(cuenta("X1")), 1u);
  const std::string antes = prueba::leer_crudo(base() / "data" / "c" / "X1");
  auto f = prueba::instalar_fallas();
  // The create fails before the index is touched, so the version stays at 1 and the old file keeps
  // its bytes.
  f->agregar({Llamada::crear_exclusivo, 1, ENOSPC});
  auto r = guardar_cuenta(cuenta("X1", true));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "No se pudo crear el archivo, " + basedatos::archivos::descripcion_so(ENOSPC));
  EXPECT_EQ(indice().buscar("X1")->version_local, 1u);
  EXPECT_EQ(prueba::leer_crudo(base() / "data" / "c" / "X1"), antes);

  // The journal fails: the entry and the record file keep the new state.
  f = prueba::instalar_fallas();
  f->agregar({Llamada::abrir_anexo, 1, EACCES});
  r = guardar_cuenta(cuenta("X1", true));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "No se pudo anotar el índice local, " + basedatos::archivos::descripcion_so(EACCES));
  // Memory is at version 2 while the index on disk still says 1. The record file already has the
  // closed account, so the error does not mean that nothing changed.
  EXPECT_EQ(indice().buscar("X1")->version_local, 2u);
  EXPECT_EQ(trn_en_disco()->buscar("X1")->version_local, 1u);
  EXPECT_TRUE((*basedatos::leer_archivo<basedatos::cuentas::Cuenta>(base(), "data\\c\\", "X1", true))->cerrado);
}

TEST_F(Guardar, ClavesPorTipo) {
  struct Caso {
    TipoArchivoLocal tipo;
    std::string clave;
    std::string guardada;  // empty: refused
  };
  // 128 characters is the longest key accepted; the table adds one more to get a refusal.
  const std::string larga(128, 'A');
  // Vars, ConfigInterface and DirOrdenes ignore the key given and use their fixed name, so even
  // "../../pandora" or an empty key is accepted for them. The other kinds use the key as the file
  // name and have to check it.
  const std::vector<Caso> casos = {
      {TipoArchivoLocal::Cuentas, "13D2MX4W03", "13D2MX4W03"},
      {TipoArchivoLocal::Ordenes, "13D2MX4W03.Vid(5).2.1", "13D2MX4W03.Vid(5).2.1"},
      {TipoArchivoLocal::Ordenes, "13D2MX4W03.Imp(-5).-3.-1", "13D2MX4W03.Imp(-5).-3.-1"},
      {TipoArchivoLocal::Cortes, "K_2025-03-10", "K_2025-03-10"},
      {TipoArchivoLocal::FinesDeDia, "13D2MX4W04", "13D2MX4W04"},
      {TipoArchivoLocal::Logs, larga, larga},
      {TipoArchivoLocal::Vars, "../../pandora", "00vl"},
      {TipoArchivoLocal::ConfigInterface, "trn", "01vl"},
      {TipoArchivoLocal::DirOrdenes, "", "dirord"},
      {TipoArchivoLocal::Cuentas, larga + "A", ""},
      {TipoArchivoLocal::Cuentas, "", ""},
      {TipoArchivoLocal::Cuentas, ".13D2", ""},
      {TipoArchivoLocal::Cuentas, "..", ""},
      {TipoArchivoLocal::Ordenes, "../../pandora", ""},
      {TipoArchivoLocal::Ordenes, "a/b", ""},
      {TipoArchivoLocal::Cortes, "a\\b", ""},
      {TipoArchivoLocal::Cortes, "a b", ""},
      {TipoArchivoLocal::Logs, "ñ", ""},
      {TipoArchivoLocal::Logs, std::string("a\0b", 3), ""},
      {TipoArchivoLocal::FinesDeDia, "C:x", ""},
  };
  // The index is keyed by name alone, so a record saved under one of its fixed names, such as
  // "00vl", would clash with that entry.
  for (const char* reservada : {"000", "00vl", "01vl", "02vl", "dirord", "cat", "trn", "trnj", "pandora"})
    for (auto t : {TipoArchivoLocal::Cuentas, TipoArchivoLocal::Logs}) {
      auto r = basedatos::clave_de_guardado(t, reservada);
      ASSERT_FALSE(r) << reservada;
    }
  for (const Caso& c : casos) {
    auto r = basedatos::clave_de_guardado(c.tipo, c.clave);
    if (c.guardada.empty()) {
      ASSERT_FALSE(r) << c.clave;
      EXPECT_TRUE(r.error().starts_with(fmt::format("Clave no permitida para {}: \"", basedatos::nombre_tipo(c.tipo))))
          << r.error();
      // guardar has to refuse with the same message as clave_de_guardado. The record's type is not
      // tied to the kind, so an account serves for every case.
      auto g = basedatos::guardar(partes_, c.tipo, c.clave, cuenta("x"), std::nullopt);
      ASSERT_FALSE(g);
      EXPECT_EQ(g.error(), r.error());
    } else {
      ASSERT_TRUE(r) << c.clave << ": " << r.error();
      EXPECT_EQ(*r, c.guardada);
      ASSERT_TRUE(basedatos::guardar(partes_, c.tipo, c.clave, cuenta("x"), std::nullopt));
      // The folder text looks like "data\c\", so position 5 is the letter after the first
      // backslash, which gives data/c on disk.
      EXPECT_TRUE(fs::is_regular_file(base() / "data" / std::string(1, modelo::archivos::carpeta_local(c.tipo)[5]) /
                                      c.guardada))
          << c.guardada;
    }
  }
  EXPECT_EQ(basedatos::clave_de_guardado(TipoArchivoLocal::Cuentas, "a/b").error(),
            "Clave no permitida para Cuentas: \"a/b\"");
  // "ñ" is two bytes in UTF-8 and each is shown as one "?", hence two in the message.
  EXPECT_EQ(basedatos::clave_de_guardado(TipoArchivoLocal::Logs, "ñ").error(),
            "Clave no permitida para Logs: \"??\"");
  // Nothing but the allowed files was written anywhere.
  EXPECT_EQ(prueba::nombres_en(base()), std::vector<std::string>{"data"});
  // Nine cases are accepted, each under a different name; the refused ones left no entry behind.
  EXPECT_EQ(indice().size(), 9u);
}

TEST_F(Guardar, OtroTipoParaUnaClaveExistente) {
  ASSERT_TRUE(guardar_cuenta(cuenta("K1")));
  basedatos::ordenes::Orden o;
  // The clash is found before anything is written: the orders folder is not created and K1 stays
  // at version 1.
  auto r = basedatos::guardar(partes_, TipoArchivoLocal::Ordenes, "K1", o, 1);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "La clave \"K1\" ya es de tipo Cuentas, no de tipo Ordenes");
  EXPECT_FALSE(fs::exists(base() / "data" / "d"));
  EXPECT_EQ(indice().buscar("K1")->version_local, 1u);
}

TEST_F(Guardar, GuardadosConcurrentesDeUnaClave) {
  constexpr int HILOS = 8;
  constexpr int VECES = 25;
  // Each thread appends only to its own inner vector, and the outer one is sized before they
  // start, so no lock is needed.
  std::vector<std::vector<std::pair<std::uint64_t, std::string>>> vistos(HILOS);
  std::vector<std::thread> hilos;
  for (int h = 0; h < HILOS; ++h) {
    // `h` is captured by value because the loop changes it while the threads run. The rest is
    // captured by reference and outlives them thanks to the joins.
    hilos.emplace_back([&, h] {
      for (int i = 0; i < VECES; ++i) {
        auto c = cuenta("MISMA");
        c.nom = fmt::format("h{}-{}", h, i);
        auto r = guardar_cuenta(c);
        // A failed ASSERT returns from this lambda alone and ends one thread's saves; the count of
        // versions below would then fall short.
        ASSERT_TRUE(r) << r.error();
        vistos[h].emplace_back(*r, c.nom);
        // Other keys at the same time.
        ASSERT_TRUE(guardar_cuenta(cuenta(fmt::format("H{}", h))));
      }
    });
  }
  for (auto& t : hilos) t.join();

  // The set merges repeated versions. 200 distinct values with 200 as the highest, counting from
  // 1, means each number was given out once with no gaps.
  std::set<std::uint64_t> versiones;
  std::string ultimo;
  for (const auto& v : vistos)
    for (const auto& [version, nom] : v) {
      versiones.insert(version);
      if (version == HILOS * VECES) ultimo = nom;
    }
  ASSERT_EQ(versiones.size(), static_cast<std::size_t>(HILOS * VECES));  // each save had its turn
  EXPECT_EQ(*versiones.rbegin(), static_cast<std::uint64_t>(HILOS * VECES));
  // The file holds the record of the save that took the last version.
  EXPECT_EQ((*basedatos::leer_archivo<basedatos::cuentas::Cuenta>(base(), "data\\c\\", "MISMA", true))->nom, ultimo);
  auto trn = trn_en_disco();
  EXPECT_EQ(*trn, indice());
  // One entry for MISMA plus one per thread: 1 + 8 = 9.
  EXPECT_EQ(trn->size(), 1u + HILOS);
  for (int h = 0; h < HILOS; ++h) EXPECT_EQ(trn->buscar(fmt::format("H{}", h))->version_local, static_cast<std::uint64_t>(VECES));
  EXPECT_EQ(prueba::nombres_en(base() / "data" / "c").size(), 1u + HILOS);  // no temporary file left
}

}  // namespace
