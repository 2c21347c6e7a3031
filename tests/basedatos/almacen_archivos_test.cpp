// The data folder's primitives: reads that tell absent from broken, folders
// created on the first write, atomic replacement and its failures, and the
// checks that keep outside names inside the base folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "basedatos/archivos.hpp"
#include "entorno.hpp"

namespace almacen_archivos_test {

namespace fs = std::filesystem;
namespace ar = basedatos::archivos;
using prueba::ConCarpeta;
using prueba::Llamada;

// Permission bits alone: the mask drops the file type that `st_mode` also carries. The struct
// starts zeroed, so a failed `stat` yields 0, which none of the expected modes equals.
unsigned modo(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 0777;
}

using Primitivas = ConCarpeta;

TEST_F(Primitivas, AusenteSoloCuandoNoExisteOEstaVacio) {
  auto falta = ar::leer_archivo_local(base(), "data\\c\\", "X1");
  ASSERT_TRUE(falta) << falta.error();
  EXPECT_FALSE(*falta);

  // A file of zero bytes gives the same answer as a missing one: the call succeeds and the
  // optional inside is empty.
  prueba::escribir_crudo(base() / "data" / "c" / "vacio", "");
  auto vacio = ar::leer_archivo_local(base(), "data\\c\\", "vacio");
  ASSERT_TRUE(vacio) << vacio.error();
  EXPECT_FALSE(*vacio);

  // The explicit length of 3 keeps the zero byte in the middle; built from a plain C string the
  // content would stop at "a" and the test would not show that reads are binary.
  prueba::escribir_crudo(base() / "data" / "c" / "lleno", std::string("a\0b", 3));
  auto lleno = ar::leer_archivo_local(base(), "data\\c\\", "lleno");
  ASSERT_TRUE(lleno && *lleno);
  EXPECT_EQ(**lleno, std::string("a\0b", 3));

  // A folder where the file should be is an error, not an absent file.
  fs::create_directories(base() / "data" / "c" / "carpeta");
  // On Linux a folder can be opened for reading and only the read fails, with EISDIR, so the read
  // message is expected here and not the open one.
  auto carpeta = ar::leer_archivo_local(base(), "data\\c\\", "carpeta");
  ASSERT_FALSE(carpeta);
  EXPECT_EQ(carpeta.error(), "No se pudo leer el archivo local, " + ar::descripcion_so(EISDIR));
}

TEST_F(Primitivas, UnaFallaDeEstadoOLecturaEsError) {
  prueba::escribir_crudo(base() / "data" / "b" / "trn", "datos");
  struct Caso {
    Llamada llamada;
    int error;
    std::string prefijo;
  };
  // A failed status query shares its message with a failed open; only a failure of the read itself
  // has another text. EACCES on the status must not pass for an absent file.
  const std::vector<Caso> casos = {
      {Llamada::estado, EACCES, "No se pudo abrir el archivo local, "},
      {Llamada::estado, EIO, "No se pudo abrir el archivo local, "},
      {Llamada::abrir_lectura, EACCES, "No se pudo abrir el archivo local, "},
      {Llamada::leer, EIO, "No se pudo leer el archivo local, "},
  };
  for (const Caso& c : casos) {
    auto f = prueba::instalar_fallas();
    // The 1 selects the first call of that kind, so the fault hits at once; a new set of faults is
    // installed for every case.
    f->agregar({c.llamada, 1, c.error});
    auto r = ar::leer_archivo_local(base(), "data\\b\\", "trn");
    ASSERT_FALSE(r) << static_cast<int>(c.llamada);
    EXPECT_EQ(r.error(), c.prefijo + ar::descripcion_so(c.error));
  }
}

TEST_F(Primitivas, LaPrimeraEscrituraCreaLasCarpetas) {
  ASSERT_TRUE(ar::escribir_archivo(base(), "data\\l\\", "L1", "uno"));
  EXPECT_EQ(prueba::leer_crudo(base() / "data" / "l" / "L1"), "uno");
  // Folders and file are open to their owner alone: 0700 for each folder made on the way, 0600 for
  // the file.
  EXPECT_EQ(modo(base() / "data"), 0700u);
  EXPECT_EQ(modo(base() / "data" / "l"), 0700u);
  EXPECT_EQ(modo(base() / "data" / "l" / "L1"), 0600u);
  // A listing with just the final name also proves that the temporary file is gone after a
  // successful write.
  EXPECT_EQ(prueba::nombres_en(base() / "data" / "l"), std::vector<std::string>{"L1"});

  // The empty folder is the base folder itself.
  ASSERT_TRUE(ar::escribir_archivo(base(), "", "pandora", "p"));
  EXPECT_EQ(prueba::leer_crudo(base() / "pandora"), "p");
  // The result carries the full path of the folder, so an empty name must give back the base
  // unchanged.
  auto r = ar::crear_carpeta(base(), "");
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, base());
}

TEST_F(Primitivas, UnArchivoDondeVaUnaCarpeta) {
  prueba::escribir_crudo(base() / "data" / "c", "soy un archivo");
  auto c = ar::crear_carpeta(base(), "data\\c\\");
  ASSERT_TRUE(c) << c.error();  // something stands there: left alone
  // The folder call accepted the obstacle, so the error surfaces one step later, when a file is
  // created below something that is not a folder.
  auto w = ar::escribir_archivo(base(), "data\\c\\", "X", "x");
  ASSERT_FALSE(w);
  EXPECT_EQ(w.error(), "No se pudo crear el archivo, " + ar::descripcion_so(ENOTDIR));
  EXPECT_EQ(prueba::leer_crudo(base() / "data" / "c"), "soy un archivo");

  // Below that file no folder can be made.
  auto d = ar::crear_carpeta(base(), "data\\c\\x\\");
  ASSERT_FALSE(d);
  EXPECT_EQ(d.error(), "No se pudo crear la carpeta \"data\\c\\x\\\", " + ar::descripcion_so(ENOTDIR));
}

TEST_F(Primitivas, ReemplazoYSusFallas) {
  ASSERT_TRUE(ar::escribir_archivo(base(), "data\\e\\", "E1", "primero"));
  ASSERT_TRUE(ar::escribir_archivo(base(), "data\\e\\", "E1", "segundo"));
  EXPECT_EQ(prueba::leer_crudo(base() / "data" / "e" / "E1"), "segundo");
  const fs::path carpeta = base() / "data" / "e";

  struct Caso {
    Llamada llamada;
    std::string prefijo;
    bool queda_temporal;
  };
  // What stays behind depends on how far the write got: a failed creation or write leaves the
  // folder as it was, while a failed flush or rename leaves the complete temporary file next to
  // the old one.
  const std::vector<Caso> casos = {
      {Llamada::crear_exclusivo, "No se pudo crear el archivo, ", false},
      {Llamada::escribir, "No se pudo escribir el archivo, ", false},
      {Llamada::sincronizar, "No se pudo consolidar el archivo, ", true},
      {Llamada::renombrar, "No se pudo consolidar el archivo, ", true},
  };
  for (const Caso& c : casos) {
    auto f = prueba::instalar_fallas();
    f->agregar({c.llamada, 1, ENOSPC});
    auto r = ar::escribir_archivo(base(), "data\\e\\", "E1", "tercero");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.prefijo + ar::descripcion_so(ENOSPC));
    // Whatever step fails, the target still holds the bytes of the last good write.
    EXPECT_EQ(prueba::leer_crudo(carpeta / "E1"), "segundo");
    const auto nombres = prueba::nombres_en(carpeta);
    if (c.queda_temporal) {
      // The two names are the temporary and E1. The checks use position 0 because '.' sorts before
      // 'E'.
      ASSERT_EQ(nombres.size(), 2u);
      EXPECT_TRUE(ar::es_nombre_temporal(nombres[0])) << nombres[0];
      EXPECT_TRUE(nombres[0].starts_with(".E1.")) << nombres[0];
      // Cleared by hand, or the rename case would find the temporary of the flush case too and
      // count three names.
      fs::remove(carpeta / nombres[0]);
    } else {
      EXPECT_EQ(nombres, std::vector<std::string>{"E1"});
    }
  }

  // A failed flush of the folder after the rename is reported too: the new
  // bytes are in place but might not survive a power cut.
  auto f = prueba::instalar_fallas();
  // This is the one fault after the point of no return: the call reports an error although the
  // target already reads "cuarto", so a caller must not take an error as proof that the old
  // content remains.
  f->agregar({Llamada::sincronizar_carpeta, 1, EIO});
  auto r = ar::escribir_archivo(base(), "data\\e\\", "E1", "cuarto");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "No se pudo consolidar el archivo, " + ar::descripcion_so(EIO));
  EXPECT_EQ(prueba::leer_crudo(carpeta / "E1"), "cuarto");
}

TEST_F(Primitivas, OrdenDelReemplazoYNombresOcupados) {
  // The atomic write is given a finished path, so its folder is made beforehand, and before the
  // faults are installed.
  ASSERT_TRUE(ar::crear_carpeta(base(), "data\\d\\"));
  auto f = prueba::instalar_fallas();
  // Three names already taken: other names are drawn until one is free.
  for (int i = 1; i <= 3; ++i) f->agregar({Llamada::crear_exclusivo, i, EEXIST});
  ASSERT_TRUE(ar::escribir_archivo_atomico(base() / "data" / "d" / "D1", "orden"));
  // Three refused names plus the one that was free make four attempts.
  EXPECT_EQ(f->cuenta(Llamada::crear_exclusivo), 4);
  EXPECT_EQ(prueba::leer_crudo(base() / "data" / "d" / "D1"), "orden");
  std::vector<Llamada> escrituras;
  for (Llamada l : f->registro())
    if (l == Llamada::escribir || l == Llamada::sincronizar || l == Llamada::renombrar ||
        l == Llamada::sincronizar_carpeta)
      escrituras.push_back(l);
  // The order is what makes the replacement atomic: the bytes are flushed before the rename, so
  // the final name never points at data still unwritten, and the folder is flushed last to make
  // the new name itself durable.
  EXPECT_EQ(escrituras, (std::vector<Llamada>{Llamada::escribir, Llamada::sincronizar, Llamada::renombrar,
                                               Llamada::sincronizar_carpeta}));
}

// The rename of the POSIX calls leaves what a plain rename leaves: the
// source gone and the new bytes under the target's name, over nothing, a
// file or a link (the link itself, not its file); over a folder, the
// rename's error with both untouched.
TEST_F(Primitivas, RenombrarComoUnRenombradoSimple) {
  const fs::path c = base() / "r";
  fs::create_directories(c);
  ar::SistemaArchivosPosix sis;
  prueba::escribir_crudo(c / "ajeno", "ajeno");
  struct Caso {
    std::string nombre;
    int error;  // what the rename returns
  };
  // "nada" is deliberately not created: it stands for a target that does not exist yet.
  fs::create_directory(c / "carpeta");
  prueba::escribir_crudo(c / "archivo", "viejo");
  fs::create_symlink(c / "ajeno", c / "enlace");
  for (const Caso& k : {Caso{"nada", 0}, Caso{"archivo", 0}, Caso{"enlace", 0}, Caso{"carpeta", EISDIR}}) {
    SCOPED_TRACE(k.nombre);
    // A successful rename consumes the source, so each case writes it anew.
    prueba::escribir_crudo(c / ".fuente.abcdef", "nuevo");
    EXPECT_EQ(sis.renombrar(c / ".fuente.abcdef", c / k.nombre), k.error);
    if (k.error == 0) {
      // `symlink_status` looks at the entry itself. Following links would let a surviving link to
      // a regular file pass as a replaced target.
      EXPECT_FALSE(fs::exists(fs::symlink_status(c / ".fuente.abcdef")));
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(c / k.nombre)));
      EXPECT_EQ(prueba::leer_crudo(c / k.nombre), "nuevo");
    } else {
      EXPECT_EQ(prueba::leer_crudo(c / ".fuente.abcdef"), "nuevo");
      EXPECT_TRUE(fs::is_directory(c / k.nombre));
      // The refused rename left its source in place; it is removed so that the final listing holds
      // five names.
      fs::remove(c / ".fuente.abcdef");
    }
  }
  // Had the rename followed the link, this file would now read "nuevo".
  EXPECT_EQ(prueba::leer_crudo(c / "ajeno"), "ajeno");
  EXPECT_EQ(prueba::nombres_en(c), (std::vector<std::string>{"ajeno", "archivo", "carpeta", "enlace", "nada"}));
}

TEST(NombresTemporales, FormaExacta) {
  // The suffix varies from call to call, so the shape is checked over many draws. The sample name
  // has 21 characters: a dot, the name, a dot and six suffix characters give 29.
  for (int i = 0; i < 200; ++i) {
    const std::string t = ar::nombre_temporal("13D2MX4W03.Vid(5).2.1");
    ASSERT_TRUE(ar::es_nombre_temporal(t)) << t;
    ASSERT_TRUE(t.starts_with(".13D2MX4W03.Vid(5).2.1."));
    ASSERT_EQ(t.size(), 1 + 21 + 1 + 6u);
  }
  for (const char* si : {".trn.Ab12cZ", ".a.000000", "..x.ABCDEF"}) EXPECT_TRUE(ar::es_nombre_temporal(si)) << si;
  // Each entry breaks one rule: no leading dot, a suffix of five or seven characters, a dash for
  // the second dot, an underscore in the suffix, an empty name between the dots, a dot inside the
  // suffix, and lastly an ordinary name.
  for (const char* no : {"trn.Ab12cZ", ".trn.Ab12c", ".trn.Ab12cZ9", ".trn-Ab12cZ", ".trn.Ab_2cZ", "..ABCDEF",
                         ".trn.Ab12c.", "L1"})
    EXPECT_FALSE(ar::es_nombre_temporal(no)) << no;
}

TEST(Rutas, LasPartesNoSalenDeLaBase) {
  const fs::path base = "/base";
  EXPECT_EQ(*ar::unir_carpeta(base, ""), base);
  EXPECT_EQ(*ar::unir_carpeta(base, "data\\c\\"), base / "data" / "c");
  // Both separators are accepted, and the last one may be left out.
  EXPECT_EQ(*ar::unir_carpeta(base, "data/p/tick"), base / "data" / "p" / "tick");
  // Refused are parent steps, a leading separator, an empty part between two separators and a
  // single dot. The message quotes the folder exactly as it was given.
  for (const char* no : {"..", "data\\..\\..\\", "\\data\\", "/etc/", "data\\\\c\\", "data\\.\\", "\\"}) {
    auto r = ar::unir_carpeta(base, no);
    ASSERT_FALSE(r) << no;
    EXPECT_EQ(r.error(), std::string("Carpeta no permitida: \"") + no + "\"");
  }
  // System calls stop at a zero byte, so this name would reach them as "da" and not as the folder
  // that was checked.
  EXPECT_FALSE(ar::unir_carpeta(base, std::string("da\0ta", 5)));

  for (const char* si : {"trn", "13D2MX4W03.Imp(-5).-3.-1", ".x"}) EXPECT_TRUE(ar::validar_nombre(si)) << si;
  for (const char* no : {"", ".", "..", "a/b", "a\\b", "/x"}) {
    auto r = ar::validar_nombre(no);
    ASSERT_FALSE(r) << no;
    EXPECT_EQ(r.error(), std::string("Nombre de archivo no permitido: \"") + no + "\"");
  }
}

TEST_F(Primitivas, NombresDeFueraNoSeEscriben) {
  auto r = ar::escribir_archivo(base(), "data\\..\\..\\", "x", "x");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Carpeta no permitida: \"data\\..\\..\\\"");
  EXPECT_FALSE(ar::escribir_archivo(base(), "data\\c\\", "..", "x"));
  EXPECT_FALSE(ar::leer_archivo_local(base(), "data\\c\\", "../../pandora"));
  // Not even "data" was created, so both the folder and the file name are checked before anything
  // touches the disk.
  EXPECT_TRUE(prueba::nombres_en(base()).empty());
}

TEST(RutaEjecutable, EsLaCarpetaDelPrograma) {
  auto r = ar::ruta_ejecutable();
  ASSERT_TRUE(r) << r.error();
  // On Linux this link names the running program's file, which gives an answer independent of the
  // function under test.
  EXPECT_EQ(*r, fs::read_symlink("/proc/self/exe").parent_path());
}

}  // namespace
