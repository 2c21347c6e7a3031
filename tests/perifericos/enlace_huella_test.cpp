// The fingerprint service link against the scripted service: the lines it
// dispatches, its start and end, two starts at once, the package and the
// record of a running copy.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "controles_ui/redibujo.hpp"
#include "guion_prueba.hpp"
#include "nube_local/certificados.hpp"
#include "nube_local/roles.hpp"
#include "sincronizador/paquetes.hpp"

namespace enlace_huella_test {

namespace fs = std::filesystem;
namespace hu = perifericos::huella;
using guion_prueba::hasta;

/// Children of this process (any thread's) still named qhll.exe, zombies
/// included.
int hijos_qhll() {
  int n = 0;
  // Linux lists children under the thread that started them, so the files of every thread have to
  // be read, not just the main one's.
  for (const auto& t : fs::directory_iterator("/proc/self/task")) {
    std::ifstream f(t.path() / "children");
    for (int pid; f >> pid;) {
      // A zombie keeps its name in comm until it is collected, which is why it is still counted
      // here.
      std::ifstream c("/proc/" + std::to_string(pid) + "/comm");
      std::string nombre;
      std::getline(c, nombre);
      if (nombre == "qhll.exe") ++n;
    }
  }
  return n;
}

// No service runs in these tests. Each line goes straight to despachar, and the result is read
// from the shared reader state, the toasts and the returned flag.
struct Despacho : guion_prueba::Enlace {};

TEST_F(Despacho, CadaLineaHaceLoSuyo) {
  auto& h = p.ctx.huella;
  EXPECT_FALSE(hu::despachar(h, p.ctx, "ERROR: sin lector\n").ok_verificacion);
  EXPECT_EQ(avisos(), std::vector<std::string>{"ERROR: sin lector"});
  EXPECT_EQ(p.ctx.mensajes->copia().mensajes.at(0).duracion_ms, 6000);
  EXPECT_FALSE(h.modo_registro->copia());

  // The line is recognised by how it starts; the text after the name changes nothing.
  hu::despachar(h, p.ctx, "OnReaderConnect y algo más\n");
  EXPECT_TRUE(h.estado_lector->copia().conectado);
  hu::despachar(h, p.ctx, "OnReaderDisconnect\n");
  EXPECT_FALSE(h.estado_lector->copia().conectado);

  // The rows share one state and their order matters. Spaces around the number are allowed, and a
  // text that is no number gives 0. So does 4294967299, which is 2^32 + 3 and would turn into 3 if
  // cut to 32 bits. The last line has no colon and leaves the -2 of the row before it.
  struct Caso {
    std::string linea;
    std::int32_t muestras;
  } casos[] = {{"MUESTRAS_REQUERIDAS:3\n", 3},      {"MUESTRAS_REQUERIDAS: 3 \n", 3},
               {"MUESTRAS_REQUERIDAS:x\n", 0},      {"MUESTRAS_REQUERIDAS:4294967299\n", 0},
               {"MUESTRAS_REQUERIDAS:-2\n", -2},    {"MUESTRAS_REQUERIDAS\n", -2}};
  for (const auto& c : casos) {
    hu::despachar(h, p.ctx, c.linea);
    EXPECT_EQ(h.estado_lector->copia().muestras, c.muestras) << c.linea;
  }

  // Verify mode: the sample is the caller's to verify.
  EXPECT_TRUE(hu::despachar(h, p.ctx, "OK: muestra\n").ok_verificacion);
  EXPECT_FALSE(h.plantilla_capturada->copia());
  // Register mode: the template from the fifth byte, line feeds removed.
  h.modo_registro->poner(true);
  EXPECT_FALSE(hu::despachar(h, p.ctx, "OK: ABC\n").ok_verificacion);
  // "OK: " takes four bytes, so the template is ABC without the line feed.
  EXPECT_EQ(h.plantilla_capturada->copia(), std::optional<std::string>("ABC"));
  hu::despachar(h, p.ctx, "OK:\n");
  // With no space after the colon, nothing is left from the fifth byte on. The template is then
  // empty but present, which differs from none captured.
  EXPECT_EQ(h.plantilla_capturada->copia(), std::optional<std::string>(""));
  hu::despachar(h, p.ctx, "OK: \n");
  EXPECT_EQ(h.plantilla_capturada->copia(), std::optional<std::string>(""));
  hu::despachar(h, p.ctx, "otra cosa\n");
  // The unknown line is ignored: the one toast is still that of the ERROR line at the start.
  EXPECT_EQ(avisos().size(), 1u);
}

// The login screen draws the reader's sign with no timed frame: each change
// the service reports asks for one within 100 ms.
TEST_F(Despacho, UnCambioDelLectorPideUnCuadroEn100ms) {
  namespace rd = controles_ui::redibujo;
  auto& h = p.ctx.huella;
  for (const char* linea : {"OnReaderConnect\n", "OnReaderDisconnect\n"}) {
    rd::olvidar();  // the frames asked for so far are drawn
    // No frame may be pending beforehand, or the check below would pass without the line having
    // asked for one.
    ASSERT_FALSE(rd::espera(rd::Reloj::now()).has_value()) << linea;
    hu::despachar(h, p.ctx, linea);
    const auto espera = rd::espera(rd::Reloj::now());
    ASSERT_TRUE(espera.has_value()) << linea;
    EXPECT_LE(*espera, std::chrono::milliseconds(100)) << linea;
  }
}

TEST_F(Despacho, SinServicioLosComandosSeDescartanComoEnviados) {
  // With no service to write to, the command is dropped and still reported as sent, so callers
  // need no special case.
  EXPECT_TRUE(hu::enviar_comando(p.ctx.huella.entrada, "MODO_VERIFICAR"));
  ASSERT_TRUE(hu::cambiar_modo(p.ctx.huella, true));
  EXPECT_TRUE(p.ctx.huella.modo_registro->copia());
  // No service line has been read here, so the 4 is set by the change to register mode itself.
  EXPECT_EQ(p.ctx.huella.estado_lector->copia().muestras, 4);
  ASSERT_TRUE(hu::cambiar_modo(p.ctx.huella, false));
  EXPECT_FALSE(p.ctx.huella.modo_registro->copia());
}

// These tests run the scripted service as a real child process. What the link did is read from the
// commands the script recorded, the reader state, the toasts, the pid record and the list of child
// processes.
struct Servicio : guion_prueba::Enlace {};

TEST_F(Servicio, PrimeroVerificarLuegoLeeLineasLargasYElLector) {
  instalar("escribir OnReaderConnect\nesperar MODO_REGISTRAR\nescribir_largo 9000 OK: \n");
  iniciar();
  ASSERT_TRUE(hasta([&] { return p.ctx.huella.estado_lector->copia().conectado; }));
  // Waits for a first command to be recorded, as front() on an empty list is undefined.
  ASSERT_TRUE(hasta([&] { return recibio(1); }));
  EXPECT_EQ(recibidas().front(), "MODO_VERIFICAR");
  // The script holds its long line back until this command arrives, so the template is sent in
  // register mode.
  ASSERT_TRUE(hu::cambiar_modo(p.ctx.huella, true));
  ASSERT_TRUE(hasta([&] { return p.ctx.huella.plantilla_capturada->copia().has_value(); }));
  // The 9000 characters are the template alone, with the "OK: " prefix and the line feed taken
  // off.
  EXPECT_EQ(p.ctx.huella.plantilla_capturada->copia(), std::optional<std::string>(std::string(9000, 'x')))
      << "a line over 8192 bytes is read whole";
  EXPECT_TRUE(avisos().empty());
  EXPECT_TRUE(fs::exists(hll() / "qhll.pid"));
}

TEST_F(Servicio, ElServicioTerminaSinZombiNiSigpipe) {
  instalar("escribir OnReaderConnect\nesperar MODO_VERIFICAR\nsalir 0\n");
  iniciar();
  // The toast marks the end of the link, so the checks below need no further waits.
  ASSERT_TRUE(hasta([&] { return hay_aviso("Huella Digital: "); }));
  EXPECT_EQ(avisos().back(), "Huella Digital: Servicio terminado");
  EXPECT_FALSE(p.ctx.mensajes->copia().mensajes.back().duracion_ms) << "it stays until closed";
  EXPECT_FALSE(p.ctx.huella.estado_lector->copia().conectado);
  EXPECT_FALSE(enlazado());
  EXPECT_FALSE(fs::exists(hll() / "qhll.pid"));
  EXPECT_EQ(hijos_qhll(), 0) << "collected: not even a zombie is left";
  // Writing to a pipe nobody reads raises SIGPIPE, which by default ends the process, so the link
  // must have dropped its end by now.
  EXPECT_TRUE(hu::enviar_comando(p.ctx.huella.entrada, "MODO_VERIFICAR")) << "dropped once the link is gone";
  // The next start starts a new service, which ends the same way (its toast
  // merged into the one still shown).
  iniciar();
  // Both conditions are needed: the link may look ended before the new service has run, and the
  // second command in the record proves that it did.
  ASSERT_TRUE(hasta([&] { return recibio(2) && !enlazado(); }));
  EXPECT_EQ(avisos(), std::vector<std::string>{"Huella Digital: Servicio terminado"});
  EXPECT_EQ(recibidas(), (std::vector<std::string>{"MODO_VERIFICAR", "MODO_VERIFICAR"}));
}

TEST_F(Servicio, DosArranquesALaVezUnSoloProceso) {
  instalar("escribir OnReaderConnect\n");
  std::thread a([&] { iniciar(); });
  std::thread b([&] { iniciar(); });
  a.join();
  b.join();
  // A third start, made once the other two have returned, must also find the service already
  // there.
  iniciar();
  ASSERT_TRUE(hasta([&] { return p.ctx.huella.estado_lector->copia().conectado && recibio(1); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // a second process would have written by now
  // Each process would record its own MODO_VERIFICAR, so a single entry means a single process.
  EXPECT_EQ(recibidas(), std::vector<std::string>{"MODO_VERIFICAR"});
}

TEST_F(Servicio, SinProgramaNiRepositorioElErrorDelDescargador) {
  ::setenv("QUOVI_REPOSITORIO_URL", "https://127.0.0.1:9", 1);
  // Calls the downloader directly to learn the error it gives for this address; the link must show
  // that same text after its own prefix.
  auto esperado = sincronizador::actualizar_paquete(carpeta, sincronizador::PAQUETE_HUELLA);
  ASSERT_FALSE(esperado);
  iniciar();
  ASSERT_TRUE(hasta([&] { return hay_aviso("Huella Digital: "); }));
  // The client's text names the time the connection took ("after 4 ms").
  auto sin_ms = [](std::string t) {
    const auto i = t.find("after ");
    if (i != std::string::npos) {
      auto j = i + 6;
      while (j < t.size() && std::isdigit(static_cast<unsigned char>(t[j]))) ++j;
      // Removes just the digits after "after ", whose length is 6: "after 4 ms" becomes "after
      // ms". A text without that word is returned as it was.
      t.erase(i + 6, j - i - 6);
    }
    return t;
  };
  EXPECT_EQ(sin_ms(avisos().back()), sin_ms("Huella Digital: " + esperado.error()));
  EXPECT_FALSE(enlazado());
  EXPECT_FALSE(p.ctx.huella.estado_lector->copia().conectado);
}

TEST_F(Servicio, UnCierreDeSalidaTerminaYCosechaAlHijo) {
  // The script closes its output but keeps running for 60 s. The link takes the end of output as
  // the end of the service, so it has to end the child itself instead of waiting for it to exit.
  instalar("cerrar_salida\npausa 60000\n");
  iniciar();
  ASSERT_TRUE(hasta([&] { return hay_aviso("Huella Digital: "); }));
  EXPECT_EQ(avisos().back(), "Huella Digital: Servicio terminado");
  EXPECT_EQ(hijos_qhll(), 0) << "the child still running was ended and collected";
  EXPECT_FALSE(enlazado());
}

TEST_F(Servicio, AlCerrarElProgramaTerminaYCosechaAlServicio) {
  instalar("escribir OnReaderConnect\npausa 60000\n");
  iniciar();
  ASSERT_TRUE(hasta([&] { return p.ctx.huella.estado_lector->copia().conectado; }));
  const int pid = pid_servicio();
  ASSERT_GT(pid, 0);
  // One child now, so the zero after the call below means that it was ended and not that it never
  // ran.
  EXPECT_EQ(hijos_qhll(), 1);
  hu::terminar_al_salir();
  // Checked with no wait: the call must not return before the child has been collected.
  EXPECT_EQ(hijos_qhll(), 0) << "ended and collected: not even a zombie is left";
  EXPECT_FALSE(fs::exists(hll() / "qhll.pid"));
  // The link then ends on its own, and touches that pid no more.
  EXPECT_TRUE(hasta([&] { return !enlazado(); }));
  hu::terminar_al_salir();  // nothing left: nothing done
}

TEST_F(Servicio, ElRegistroDePidSoloTerminaAEseMismoProceso) {
  // A bystander: another copy of the scripted service that just waits.
  const fs::path otra = carpeta / "otra";
  fs::create_directories(otra);
  fs::copy_file(QUOVI_HUELLA_GUION, otra / "espera.exe");
  std::ofstream(otra / "espera.guion") << "pausa 60000\n";
  // Started by the test and not by the link, so it is a child of this process which the test
  // itself can collect.
  auto ajeno = plataforma::procesos::iniciar_con_tubos(otra / "espera.exe", otra);
  ASSERT_TRUE(ajeno) << ajeno.error();
  // A pid can be given to another process later. The record therefore holds the pid and its start
  // time, and both must match before that process is ended.
  const auto inicio = plataforma::procesos::inicio_proceso(ajeno->pid);
  ASSERT_TRUE(inicio);

  instalar("escribir OnReaderConnect\n");
  // The right pid with a start time one unit off, as if the number had been reused.
  std::ofstream(hll() / "qhll.pid") << ajeno->pid << " " << (*inicio + 1) << "\n";
  iniciar();
  ASSERT_TRUE(hasta([&] { return p.ctx.huella.estado_lector->copia().conectado; }));
  // The false asks without blocking: no result means that the bystander is still running.
  EXPECT_FALSE(plataforma::procesos::cosechar(ajeno->pid, false)) << "another start time: not signalled";
  // The link must be over before the record is rewritten, since it writes and removes that same
  // file.
  terminar();

  // The same start time: that copy is ended before the new one starts.
  std::ofstream(hll() / "qhll.pid") << ajeno->pid << " " << *inicio << "\n";
  iniciar();
  // Polls until the bystander can be collected, which shows that it has ended long before its 60 s
  // were up.
  ASSERT_TRUE(hasta([&] { return plataforma::procesos::cosechar(ajeno->pid, false); }));
  ASSERT_TRUE(hasta([&] { return p.ctx.huella.estado_lector->copia().conectado; }));
  ::close(ajeno->entrada);
  ::close(ajeno->salida);
}

// ---------------------------------------------------------------------------
// The package
// ---------------------------------------------------------------------------

std::string zip(const std::vector<std::pair<std::string, std::string>>& entradas) {
  std::string salida;
  archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  archive_write_set_format_option(a, "zip", "compression", "deflate");
  // The packed archive has to fit in these 4 MiB. Even the 258 MiB of zeros used below do, as
  // deflate shrinks them about a thousand times.
  std::vector<char> buffer(1 << 22);
  std::size_t usado = 0;
  archive_write_open_memory(a, buffer.data(), buffer.size(), &usado);
  for (const auto& [nombre, datos] : entradas) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, nombre.c_str());
    // The size and type must be set before the header is written, because the header is made from
    // them.
    archive_entry_set_size(e, static_cast<la_int64_t>(datos.size()));
    archive_entry_set_filetype(e, AE_IFREG);
    // Every entry is packed as 0644, the program too, so the modes checked after unpacking come
    // from the unpacking and not from the archive.
    archive_entry_set_perm(e, 0644);
    archive_write_header(a, e);
    archive_write_data(a, datos.data(), datos.size());
    archive_entry_free(e);
  }
  // Closing writes the zip's central directory and brings usado up to its final value, so it has
  // to come before the bytes are copied out.
  archive_write_close(a);
  archive_write_free(a);
  return std::string(buffer.data(), usado);
}

std::string leer_todo(const fs::path& r) {
  std::ifstream f(r, std::ios::binary);
  std::stringstream ss;
  // A file that cannot be opened gives an empty string, not an error.
  ss << f.rdbuf();
  return ss.str();
}

// Uses a local cloud as the package repository and points the downloader to it through the
// environment. Tests call servir with the zip before iniciar. No program is installed beforehand,
// so the start has to download one.
struct Paquete : guion_prueba::Enlace {
  void SetUp() override {
    auto n = nube_local::nube_de_prueba(carpeta / "certs");
    ASSERT_TRUE(n) << n.error();
    nube = std::move(*n);
    ::setenv("QUOVI_REPOSITORIO_URL", nube->base().c_str(), 1);
  }
  void servir(std::string bytes) {
    nube_local::RepositorioLocal::Paquete paq;
    paq.tipo = "zip";
    paq.bytes = std::move(bytes);
    repo.poner(std::string(sincronizador::PAQUETE_HUELLA), paq);
    repo.instalar(*nube, std::string(sincronizador::PAQUETE_HUELLA));
  }
  std::unique_ptr<nube_local::NubeLocal> nube;
  nube_local::RepositorioLocal repo;
};

TEST_F(Paquete, SeDescargaSeDescomprimeYArranca) {
  // The script travels in the package beside the program, since the service reads its steps from
  // there.
  servir(zip({{"qhll.exe", leer_todo(QUOVI_HUELLA_GUION)}, {"qhll.guion", "escribir OnReaderConnect\n"}}));
  iniciar();
  ASSERT_TRUE(hasta([&] { return p.ctx.huella.estado_lector->copia().conectado; })) << ::testing::PrintToString(avisos());
  struct stat st {};
  ASSERT_EQ(::stat((hll() / "qhll.exe").c_str(), &st), 0);
  // The archive said 0644, so 0700 shows that the program's mode is set while unpacking.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((hll() / "qhll.guion").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "only the program is executable";
}

TEST_F(Paquete, UnPaqueteQueSaleDeSuCarpetaNoEscribeNada) {
  // The good entry comes first on purpose: were entries written as they are read, qhll.exe would
  // be on disk by the time the bad name was found.
  servir(zip({{"qhll.exe", "#!/bin/sh\n"}, {"../../fuera.txt", "x"}}));
  iniciar();
  ASSERT_TRUE(hasta([&] { return hay_aviso("Huella Digital: "); }));
  EXPECT_TRUE(avisos().back().starts_with("Huella Digital: No se pudo descomprimir el paquete hll: ")) << avisos().back();
  EXPECT_FALSE(fs::exists(carpeta / "fuera.txt"));
  EXPECT_FALSE(fs::exists(hll() / "qhll.exe")) << "nothing of a refused package is written";
  EXPECT_FALSE(enlazado());
}

TEST_F(Paquete, CadaCarpetaSeCrea0700) {
  // No folder entries: "datos" and "datos/sub" come only from the file's name.
  servir(zip({{"qhll.exe", leer_todo(QUOVI_HUELLA_GUION)}, {"qhll.guion", "escribir OnReaderConnect\n"},
              {"datos/sub/tabla.bin", "x"}}));
  iniciar();
  ASSERT_TRUE(hasta([&] { return p.ctx.huella.estado_lector->copia().conectado; })) << ::testing::PrintToString(avisos());
  // Both levels are checked, because a parent folder made along the way can end up with a
  // different mode from the last one.
  for (const char* c : {"datos", "datos/sub"}) {
    struct stat st {};
    ASSERT_EQ(::stat((hll() / c).c_str(), &st), 0) << c;
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << c;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << c;
  }
  struct stat st {};
  ASSERT_EQ(::stat((hll() / "datos/sub/tabla.bin").c_str(), &st), 0);
  // A file inside a subfolder gets the same 0600 as one at the top.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Paquete, UnPaqueteDeMasDe256MiBNoSeDescomprime) {
  // Two entries of 129 MiB of zeros: small packed, over 256 MiB in all.
  const std::string mitad(std::size_t{129} << 20, '\0');
  // Each of the two entries is under the limit alone; it is their sum, 129 + 129 = 258 MiB, that
  // passes it. So the size has to be added up over the whole package.
  servir(zip({{"qhll.exe", leer_todo(QUOVI_HUELLA_GUION)}, {"a.bin", mitad}, {"b.bin", mitad}}));
  iniciar();
  ASSERT_TRUE(hasta([&] { return hay_aviso("Huella Digital: "); }));
  EXPECT_EQ(avisos().back(), "Huella Digital: No se pudo descomprimir el paquete hll: el paquete pasa de 256 MiB al descomprimirse");
  // The small program comes first and is within the limit, yet it must not remain either: a
  // refused package leaves no part of itself.
  EXPECT_FALSE(fs::exists(hll() / "qhll.exe"));
  EXPECT_FALSE(fs::exists(hll() / "a.bin"));
  EXPECT_FALSE(enlazado());
}

}  // namespace enlace_huella_test
