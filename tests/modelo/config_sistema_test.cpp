// The system configuration and its ticket options: defaults, the time of
// day of the automatic end of day, the cash limit as a decimal, the nested
// ticket options, and the rules the rest of the system applies.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "config_ayuda.hpp"
#include "modelo/config.hpp"

namespace config_sistema_test {

using librerias::Decimal;
using librerias::tiempo::Fecha;
using librerias::tiempo::FechaHora;
using librerias::tiempo::Hora;
using modelo::config::Configuracion;
using modelo::config::ConfiguracionTicket;
using config_prueba::error_de;

Decimal dec(const char* t) { return *Decimal::desde_texto(t); }

TEST(ConfigSistema, ObjetoVacio) {
  // No key is required here: an empty object reads, and the result equals a default-constructed
  // configuration.
  auto c = modelo::deserializar<Configuracion>("{}");
  ASSERT_TRUE(c) << c.error();
  EXPECT_EQ(*c, Configuracion{});
  // The full text fixes the order of the keys and the form of each value. The cash limit is
  // written as decimal text, the time always with seconds, and the ticket options as a complete
  // nested object.
  EXPECT_EQ(modelo::serializar(*c),
            R"({"servidor_local":0,"servidor_local_hll":"","modo_qs":false,"modo_ts":false,"modo_rs":false,)"
            R"("pantalla_completa":false,"fin_de_dia_auto":false,"fin_de_dia_auto_hora":"00:00:00",)"
            R"("menu_predet":"","num_impr_cerrar_cuenta":0,"maximo_efectivo":"0","usa_biometrico":false,)"
            R"("permitir_accesar_con_huella":false,"alerta_appex":false,"preg_impr_ticket_al_cerrar":false,)"
            R"("impr_tick_acept_appex":false,"config_ticket":{"logo":"","enca":"","pie":"","ver_dir_cli":false,)"
            R"("dir_cntrb":"","dir_suc":"","url_fact":"","mostrar_leyenda_facturacion":false,)"
            R"("mostrar_qr_facturacion":false,"mostrar_codigo_barras_id_c":false,"mostrar_notas":false,)"
            R"("mostrar_notas_cliente":false,"mostrar_unidad_de_medida":false,"ocultar_impuestos":false,)"
            R"("ocultar_razon_social":false},"usa_separacion_comensales":false,"usa_separacion_tiempos":false})");
  // The result is the zero-based position of the field in the written order. An unknown name gives
  // the number of fields, 19 here, one past the last valid position.
  EXPECT_EQ(modelo::ident_campo<Configuracion>("usa_separacion_tiempos"), 18u);
  EXPECT_EQ(modelo::ident_campo<Configuracion>("otro"), 19u);
  EXPECT_EQ(modelo::ident_campo<ConfiguracionTicket>("ocultar_razon_social"), 14u);
}

TEST(ConfigSistema, HoraDelFinDeDia) {
  struct Caso {
    const char* json;
    const char* escrita;  // empty: the record fails
  };
  // Seconds may be left out and the hour may have one digit, but the value is written back with
  // two digits in each part. Half a second comes out as three decimals. A sixtieth second is
  // refused, with or without a fraction, and so is any value that is not a string.
  const Caso casos[] = {
      {R"("23:30")", "23:30:00"},
      {R"("03:00:00")", "03:00:00"},
      {R"("7:05:09")", "07:05:09"},
      {R"("23:59:59.5")", "23:59:59.500"},
      {R"("24:00:00")", ""},
      {R"("12:60")", ""},
      {R"("23:59:60")", ""},
      {R"("23:59:60.5")", ""},
      {R"("7h")", ""},
      {R"("")", ""},
      {"5", ""},
      {"null", ""},
  };
  for (const auto& c : casos) {
    const std::string json = std::string(R"({"fin_de_dia_auto_hora":)") + c.json + "}";
    SCOPED_TRACE(json);
    auto r = modelo::deserializar<Configuracion>(json);
    if (*c.escrita == '\0') {
      EXPECT_FALSE(r);
      continue;
    }
    ASSERT_TRUE(r) << r.error();
    // The search text includes the key and the closing quote, so an expected 23:59:59 could not
    // pass by matching the start of a longer time.
    EXPECT_NE(modelo::serializar(*r).find(std::string(R"("fin_de_dia_auto_hora":")") + c.escrita + "\""),
              std::string::npos)
        << modelo::serializar(*r);
  }
}

TEST(ConfigSistema, MaximoEfectivoYTicket) {
  auto numero = modelo::deserializar<Configuracion>(R"({"maximo_efectivo":5000})");
  auto texto = modelo::deserializar_txt<Configuracion>(R"({"maximo_efectivo":"5000"})");
  ASSERT_TRUE(numero) << numero.error();
  ASSERT_TRUE(texto) << texto.error();
  // A JSON number and decimal text give the same limit, and both are written the same way
  // afterwards.
  EXPECT_EQ(numero->maximo_efectivo, texto->maximo_efectivo);
  EXPECT_EQ(modelo::serializar(*numero), modelo::serializar(*texto));
  // The text has to be a bare decimal; a thousands separator fails the whole configuration.
  EXPECT_FALSE(modelo::deserializar<Configuracion>(R"({"maximo_efectivo":"5,000"})"));
  EXPECT_FALSE(modelo::deserializar<Configuracion>(R"({"maximo_efectivo":true})"));

  auto logo = modelo::deserializar<Configuracion>(R"({"config_ticket":{"logo":"0"}})");
  ASSERT_TRUE(logo) << logo.error();
  ConfiguracionTicket esperado;
  esperado.logo = "0";
  // Setting one ticket option leaves the others at their defaults, so a partial nested object is
  // enough.
  EXPECT_EQ(logo->config_ticket, esperado);
  // A logo of "0" means no logo, just like the empty text. The field keeps the "0" as read, and
  // only logo_ticket interprets it.
  EXPECT_FALSE(modelo::config::logo_ticket(logo->config_ticket));
  EXPECT_FALSE(modelo::config::logo_ticket(ConfiguracionTicket{}));
  esperado.logo = "logo.png";
  EXPECT_EQ(modelo::config::logo_ticket(esperado), "logo.png");

  // Leaving the ticket options out gives the defaults, but an explicit null is an error.
  EXPECT_TRUE(error_de<Configuracion>(R"({"config_ticket":null})")
                  .starts_with("invalid type: null, expected struct ConfiguracionTicket"));
  // The ticket options also read in their array form, short arrays default.
  auto lista = modelo::deserializar<Configuracion>(R"({"config_ticket":["l","e","p",true]})");
  ASSERT_TRUE(lista) << lista.error();
  // Array elements are taken by position, and the fourth is ver_dir_cli. The options after it are
  // absent and keep their defaults.
  EXPECT_TRUE(lista->config_ticket.ver_dir_cli);
  EXPECT_EQ(lista->config_ticket.pie, "p");
  // A repeated key is an error even though the first value was valid, so neither value wins
  // silently.
  EXPECT_TRUE(error_de<Configuracion>(R"({"modo_qs":true,"modo_qs":false})").starts_with("duplicate field `modo_qs`"));
  // The value is one more than the largest 32-bit signed integer, 2147483647.
  EXPECT_TRUE(error_de<Configuracion>(R"({"servidor_local":2147483648})").starts_with("invalid value"));
}

TEST(ConfigSistema, LimiteDeEfectivo) {
  using modelo::config::efectivo_excedido;
  EXPECT_FALSE(efectivo_excedido(dec("1000"), dec("999.99")));
  // Reaching the limit exactly does not exceed it, and 1000.00 equals 1000 whatever the scale. One
  // cent more does.
  EXPECT_FALSE(efectivo_excedido(dec("1000"), dec("1000.00")));
  EXPECT_TRUE(efectivo_excedido(dec("1000"), dec("1000.01")));
  EXPECT_TRUE(efectivo_excedido(dec("0.02"), dec("0.03")));
  // A limit of 0.01 or less is no limit.
  EXPECT_FALSE(efectivo_excedido(dec("0.01"), dec("5")));
  EXPECT_FALSE(efectivo_excedido(dec("0"), dec("99999999")));
  EXPECT_FALSE(efectivo_excedido(dec("-5"), dec("10")));
}

TEST(ConfigSistema, FinDeDiaAutomatico) {
  Configuracion c;
  c.fin_de_dia_auto = true;
  c.fin_de_dia_auto_hora = Hora{3, 0, 0, 0};
  // With this business date and an hour of 3:00, the deadline is 3:00 on the following day, March
  // 15.
  const Fecha dob{2026, 3, 14};
  using modelo::config::toca_fin_de_dia_auto;
  // The configuration is captured by reference, so later changes to c reach the following calls. A
  // failed calculation is reported as a test failure and then counted as false, so the remaining
  // cases still run.
  auto en = [&](bool servidor, FechaHora ahora) {
    auto r = toca_fin_de_dia_auto(c, servidor, dob, ahora);
    EXPECT_TRUE(r) << r.error();
    return r.value_or(false);
  };
  // One nanosecond before the deadline is too early, and the exact instant in the next line is
  // already due.
  EXPECT_FALSE(en(true, FechaHora{{2026, 3, 15}, {2, 59, 59, 999999999}}));
  EXPECT_TRUE(en(true, FechaHora{{2026, 3, 15}, {3, 0, 0, 0}}));
  // The comparison uses the full date and time. At 1:00 two days later the clock shows less than
  // 3:00, but the deadline has long passed.
  EXPECT_TRUE(en(true, FechaHora{{2026, 3, 17}, {1, 0, 0, 0}}));
  EXPECT_FALSE(en(false, FechaHora{{2026, 3, 15}, {3, 0, 0, 0}}));
  c.fin_de_dia_auto = false;
  EXPECT_FALSE(en(true, FechaHora{{2026, 3, 16}, {3, 0, 0, 0}}));

  // Month and year ends.
  auto limite = modelo::config::limite_fin_de_dia_auto(Fecha{2024, 12, 31}, Hora{23, 30, 0, 0});
  ASSERT_TRUE(limite);
  // The deadline is the next calendar day at the configured hour, so December 31 rolls over into
  // the new year. The case below lands on February 29 because 2024 is a leap year.
  EXPECT_EQ(*limite, (FechaHora{{2025, 1, 1}, {23, 30, 0, 0}}));
  limite = modelo::config::limite_fin_de_dia_auto(Fecha{2024, 2, 28}, Hora{});
  ASSERT_TRUE(limite);
  EXPECT_EQ(limite->fecha, (Fecha{2024, 2, 29}));

  // The last date that can be represented has no following day, so the deadline comes back as an
  // error and not as a wrapped date.
  const Fecha ultima{librerias::tiempo::ANIO_MAX, 12, 31};
  EXPECT_EQ(modelo::config::limite_fin_de_dia_auto(ultima, Hora{}).error(),
            "Desbordamiento en el cálculo de la fecha limite de fin de dia automático");
  c.fin_de_dia_auto = true;
  // The condition tests whether there is a result at all, not a false answer: the overflow has to
  // reach the caller as an error.
  EXPECT_FALSE(toca_fin_de_dia_auto(c, true, ultima, FechaHora{{2026, 1, 1}, {}}));
  // A terminal that is not the local server never computes the deadline.
  EXPECT_TRUE(toca_fin_de_dia_auto(c, false, ultima, FechaHora{{2026, 1, 1}, {}}));
}

TEST(ConfigSistema, CierreHuellaYFacturacion) {
  Configuracion c;
  using modelo::config::ImpresionAlCerrar;
  using modelo::config::impresion_al_cerrar;
  // The first field says whether to ask and the second how many copies to print without asking.
  EXPECT_EQ(impresion_al_cerrar(c, true), (ImpresionAlCerrar{false, 0}));
  c.num_impr_cerrar_cuenta = 2;
  EXPECT_EQ(impresion_al_cerrar(c, true), (ImpresionAlCerrar{false, 2}));
  c.preg_impr_ticket_al_cerrar = true;
  // When the question will be asked the copies are 0, although 2 are configured, so the ticket is
  // not also printed automatically.
  EXPECT_EQ(impresion_al_cerrar(c, true), (ImpresionAlCerrar{true, 0}));
  // Without a default printer there is nothing to ask about: the copies.
  EXPECT_EQ(impresion_al_cerrar(c, false), (ImpresionAlCerrar{false, 2}));
  c.num_impr_cerrar_cuenta = -3;
  // A negative number of copies is treated as none.
  EXPECT_EQ(impresion_al_cerrar(c, false), (ImpresionAlCerrar{false, 0}));

  c.permitir_accesar_con_huella = true;
  // Permission to enter by fingerprint has no effect until the biometric reader is enabled too;
  // both flags are needed.
  EXPECT_FALSE(modelo::config::ofrece_huella(c));
  c.usa_biometrico = true;
  EXPECT_TRUE(modelo::config::ofrece_huella(c));

  const std::map<std::uint32_t, std::string> filas = {
      {168, "Escanea para facturar"}, {169, "O entra a la página web"}, {170, "Para facturar entra a"}};
  // The stated return type gives a view into the strings of filas, so the map must outlive the
  // lookup. A row that is not in the map makes at throw, so asking for any other text fails the
  // test.
  const modelo::BuscarTexto texto = [&](std::uint32_t f) -> std::string_view { return filas.at(f); };
  ConfiguracionTicket t;
  t.url_fact = "https://facturas.example";
  using modelo::config::bloque_facturacion;
  // With neither the legend nor the QR switched on there is no billing block, even though the
  // address is set and the flag passed is true.
  EXPECT_FALSE(bloque_facturacion(t, true, "C1", texto));
  t.mostrar_leyenda_facturacion = true;
  // The flag passed in is needed as well: when it is false, an enabled legend produces nothing.
  EXPECT_FALSE(bloque_facturacion(t, false, "C1", texto));
  auto sin_qr = bloque_facturacion(t, true, "C1", texto);
  ASSERT_TRUE(sin_qr);
  EXPECT_FALSE(sin_qr->qr);
  // The line uses row 170 when there is no QR and row 169 when there is one, and the colon is
  // added to the row's text.
  EXPECT_EQ(sin_qr->linea, "Para facturar entra a:");
  EXPECT_EQ(sin_qr->url, "https://facturas.example");
  t.mostrar_leyenda_facturacion = false;
  t.mostrar_qr_facturacion = true;
  auto con_qr = bloque_facturacion(t, true, "0ABC12", texto);
  ASSERT_TRUE(con_qr);
  EXPECT_EQ(con_qr->encabezado_qr, "Escanea para facturar");
  // The QR text is the address, a slash and the identifier passed in. The plain address in the
  // case above carries no identifier.
  EXPECT_EQ(con_qr->qr, "https://facturas.example/0ABC12");
  EXPECT_EQ(con_qr->linea, "O entra a la página web:");
}

}  // namespace
