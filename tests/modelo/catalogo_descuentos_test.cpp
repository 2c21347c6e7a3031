// Discount definitions: absent against empty limits, the weekday map, the
// plain rule and the grouping rules with their shared variant names.
#include <gtest/gtest.h>

#include <string>

#include "casos.hpp"
#include "modelo/descuentos.hpp"

namespace catalogo_descuentos_test {

using namespace modelo;
using namespace modelo::descuentos;
using librerias::tiempo::Fecha;
using librerias::tiempo::Hora;

// Covers how discounts are read and written, and how they decide whether a date, an hour or an
// order mode is admitted. A limit that is absent admits everything, while one that is present but
// empty admits nothing, so the readers and the writer must keep the two apart. Most inputs are
// built by joining text to the fragment below, which holds the five required keys and has no
// closing brace. The tables then check the JSON form, and other tests read a discount and question
// the object itself.
constexpr const char* CINCO = R"({"activo":true,"id":1,"nom":"d","tipo":"I","prioridad":0)";

// The rest must begin with a comma, or be just the closing brace, and must close the object. The
// fixed part is 56 characters long, so an error column in the rest is 56 plus its offset: in
// ,"fechas":{ the inner brace is character 11, hence column 67.
std::string con(std::string_view resto) { return std::string(CINCO) + std::string(resto); }

TEST(CatalogoDescuentos, AusenteYVacioSonValoresDistintos) {
  // A key left out and a null key both come back as null, while [] and {} come back unchanged. A
  // null still counts as the key having been seen, so a second "fechas" after it is a duplicate.
  // In array form the optional fields cannot be left off: 8 elements fail and 9 are needed, nulls
  // included. The discount kind may be written as {"G":null} but returns as "G", and its letter
  // must be a capital.
  casos::comprobar<Descuento>({
      {con("}"), con(R"(,"fechas":null,"horarios":null,"regla_estandar":null,"reglas_agrupacion":null})")},
      {con(R"(,"fechas":null,"horarios":null})"),
       con(R"(,"fechas":null,"horarios":null,"regla_estandar":null,"reglas_agrupacion":null})")},
      {con(R"(,"fechas":[],"horarios":{}})"),
       con(R"(,"fechas":[],"horarios":{},"regla_estandar":null,"reglas_agrupacion":null})")},
      {con(R"(,"fechas":null,"fechas":[]})"), "duplicate field `fechas` at line 1 column 79"},
      {con(R"(,"fechas":{}})"), "invalid type: map, expected a sequence at line 1 column 67"},
      {R"([true,1,"d","C",0,null,null,null,null])",
       R"({"activo":true,"id":1,"nom":"d","tipo":"C","prioridad":0,"fechas":null,"horarios":null,"regla_estandar":null,"reglas_agrupacion":null})"},
      {R"([true,1,"d","C",0,null,null,null])", "invalid length 8, expected struct Descuento with 9 elements at line 1 column 33"},
      {R"([true,1,"d","C",0,null,null,null,null,null])", "trailing characters at line 1 column 39"},
      {R"({"activo":true,"id":"1","nom":"d","tipo":"I","prioridad":0})", "invalid type: string \"1\", expected i32 at line 1 column 23"},
      {R"({"activo":true,"id":1,"nom":"d","tipo":{"G":null},"prioridad":-2147483648})",
       R"({"activo":true,"id":1,"nom":"d","tipo":"G","prioridad":-2147483648,"fechas":null,"horarios":null,"regla_estandar":null,"reglas_agrupacion":null})"},
      {R"({"activo":true,"id":1,"nom":"d","tipo":"g","prioridad":0})",
       "unknown variant `g`, expected one of `I`, `G`, `C` at line 1 column 42"},
      {R"({"activo":true,"id":1,"nom":"d","tipo":1,"prioridad":0})", "expected value at line 1 column 40"},
      {R"({"activo":true,"id":1,"nom":"d","tipo":"I"})", "missing field `prioridad` at line 1 column 43"},
  });

  // The same discount twice, differing just in whether its limits are absent or empty, so the four
  // checks below isolate that difference.
  auto ninguno = deserializar<Descuento>(con("}")).value();
  auto vacio = deserializar<Descuento>(con(R"(,"fechas":[],"horarios":{}})")).value();
  EXPECT_TRUE(ninguno.admite_fecha(Fecha{2024, 5, 1}));
  EXPECT_TRUE(ninguno.admite_hora(3, Hora{12, 0, 0, 0}));
  // The list exists but no range in it can match. Treating empty as "no limit" would switch the
  // discount on for every day.
  EXPECT_FALSE(vacio.admite_fecha(Fecha{2024, 5, 1}));
  EXPECT_FALSE(vacio.admite_hora(3, Hora{12, 0, 0, 0}));
}

TEST(CatalogoDescuentos, MapaDeDiasDeLaSemana) {
  // The keys are numbers in quotes and must fit in 8 bits, so 256 and -1 fail by range and "lunes"
  // for not being a number. The reader does not limit them to weekdays: 7 is accepted. The map
  // itself may be null, but the list of a day may not.
  casos::comprobar<Descuento>({
      // keys in the order read, a repeated day keeps its place and takes the
      // later list; a time without seconds is written with them
      {con(R"(,"horarios":{"1":[],"7":[{"de":"23:00","a":"01:00"}],"1":[{"de":"08:05","a":"08:05:07.250"}]}})"),
       con(R"(,"fechas":null,"horarios":{"1":[{"de":"08:05:00","a":"08:05:07.250"}],"7":[{"de":"23:00:00","a":"01:00:00"}]},"regla_estandar":null,"reglas_agrupacion":null})")},
      {con(R"(,"horarios":{"256":[]}})"), "invalid value: integer `256`, expected u8 at line 1 column 74"},
      {con(R"(,"horarios":{"-1":[]}})"), "invalid value: integer `-1`, expected u8 at line 1 column 73"},
      {con(R"(,"horarios":{"lunes":[]}})"), "invalid value: expected key to be a number in quotes at line 1 column 71"},
      {con(R"(,"horarios":{"1":null}})"), "invalid type: null, expected a sequence at line 1 column 77"},
  });
  // Second 60 is accepted, as for a leap second, but hour 24 is not, so a range up to the end of
  // the day cannot be written as "24:00". The fraction .250000 is written back as .250.
  casos::comprobar<RangoHoras>({
      {R"({"de":"08:05:07.250000","a":"23:59:60"})", R"({"de":"08:05:07.250","a":"23:59:60"})"},
      {R"(["22:00","02:00"])", R"({"de":"22:00:00","a":"02:00:00"})"},
      {R"({"de":"08:05","a":"24:00"})", "input is out of range at line 1 column 25"},
      {R"({"de":8})", "invalid type: integer `8`, expected a formatted time string at line 1 column 7"},
  });
  // Dates may come without leading zeros and are written with them. 29 February passes in 2024, a
  // leap year, and fails in 2023. Both ends are required.
  casos::comprobar<RangoFechas>({
      {R"(["2024-2-9","2024-02-29"])", R"({"de":"2024-02-09","a":"2024-02-29"})"},
      {R"({"de":"2024-02-29","a":"2023-02-29"})", "input is out of range at line 1 column 35"},
      {R"({"de":"2024-02-29"})", "missing field `a` at line 1 column 19"},
      {R"(["2024-02-29"])", "invalid length 1, expected struct RangoFechas with 2 elements at line 1 column 14"},
      {R"("2024-02-29")", "invalid type: string \"2024-02-29\", expected struct RangoFechas at line 1 column 12"},
  });
}

TEST(CatalogoDescuentos, LimitesDeDiaYHora) {
  // Three date ranges, with equal ends, with reversed ends and a normal month, and four weekday
  // entries, each set up for one of the edges checked below.
  auto d = deserializar<Descuento>(con(
               R"(,"fechas":[{"de":"2024-03-10","a":"2024-03-10"},{"de":"2024-05-01","a":"2024-04-01"},{"de":"2024-06-01","a":"2024-06-30"}],)"
               R"("horarios":{"2":[{"de":"13:00","a":"13:00"},{"de":"22:00","a":"02:00"}],"4":[{"de":"08:00","a":"11:00:00.5"}],"7":[{"de":"00:00","a":"23:59:59"}],"6":[]}})"))
               .value();
  // A range with equal ends admits that day; a reversed range none.
  EXPECT_TRUE(d.admite_fecha(Fecha{2024, 3, 10}));
  EXPECT_FALSE(d.admite_fecha(Fecha{2024, 3, 11}));
  // 15 April lies between the two ends of the reversed range, yet no date is both on or after 1
  // May and on or before 1 April.
  EXPECT_FALSE(d.admite_fecha(Fecha{2024, 4, 15}));
  // The first and the last day both belong to the range; 1 July is the first day outside.
  EXPECT_TRUE(d.admite_fecha(Fecha{2024, 6, 1}));
  EXPECT_TRUE(d.admite_fecha(Fecha{2024, 6, 30}));
  EXPECT_FALSE(d.admite_fecha(Fecha{2024, 7, 1}));
  // Tuesday (2): exactly 13:00:00; the window past midnight holds nothing.
  EXPECT_TRUE(d.admite_hora(2, Hora{13, 0, 0, 0}));
  // The last field is in nanoseconds, so this is the smallest step past a range whose two ends are
  // equal.
  EXPECT_FALSE(d.admite_hora(2, Hora{13, 0, 0, 1}));
  // 23:00 and 01:00 are the hours that 22:00 to 02:00 would cover if it wrapped around midnight.
  // It does not: an hour has to be at or after the start and also at or before the end.
  EXPECT_FALSE(d.admite_hora(2, Hora{23, 0, 0, 0}));
  EXPECT_FALSE(d.admite_hora(2, Hora{1, 0, 0, 0}));
  // Thursday (4): both ends included.
  EXPECT_TRUE(d.admite_hora(4, Hora{8, 0, 0, 0}));
  // 500'000'000 ns is the .5 in "11:00:00.5", so the fraction of the upper end takes part in the
  // comparison.
  EXPECT_TRUE(d.admite_hora(4, Hora{11, 0, 0, 500'000'000}));
  EXPECT_FALSE(d.admite_hora(4, Hora{11, 0, 0, 500'000'001}));
  // No entry, an empty list and keys 7 and above admit no hour.
  EXPECT_FALSE(d.admite_hora(0, Hora{12, 0, 0, 0}));
  // Day 6 is in the map with an empty list, which gives the same result as day 0, which has no
  // entry.
  EXPECT_FALSE(d.admite_hora(6, Hora{12, 0, 0, 0}));
  // Key 7 holds nearly the whole day, 00:00 to 23:59:59, and is still refused, so the weekday is
  // checked apart from the map.
  EXPECT_FALSE(d.admite_hora(7, Hora{12, 0, 0, 0}));
  // The weekday number counts from Sunday.
  EXPECT_EQ(librerias::tiempo::dia_semana(Fecha{2024, 3, 12}), 2);  // a Tuesday
}

TEST(CatalogoDescuentos, ReglaEstandar) {
  // The amount may come as a number or as a string and is written as a string, 12.5 as "12.5". The
  // perspective also accepts the object form with null, but not another case.
  casos::comprobar<ReglaEstandar>({
      {R"({"perspectiva":{"Porc":null},"valor":12.5})", R"({"perspectiva":"Porc","valor":"12.5"})"},
      {R"({"perspectiva":"porc","valor":"1"})", "unknown variant `porc`, expected `Monto` or `Porc` at line 1 column 21"},
      {R"(["Monto"])", "invalid length 1, expected struct ReglaEstandar with 2 elements at line 1 column 9"},
      {"[]", "invalid length 0, expected struct ReglaEstandar with 2 elements at line 1 column 2"},
  });
}

// Passed as an argument to fmt::format, so its braces stay single; just those in the format string
// itself are doubled.
constexpr const char* MODO = R"({"nivel":"Cuenta","arts_iguales":true,"arts_diferentes":false})";

TEST(CatalogoDescuentos, ReglasDeAgrupacion) {
  // Leaves out "modos_orden" on purpose: it is the optional field of the rule, and the first row
  // expects it back as null.
  const std::string base = fmt::format(
      R"({{"es_automatico":true,"modo_acumulacion":{},"requiere_codigo":false,"es_exclusivo":false,"reglas_extras":[],"grupos":[]}})",
      MODO);
  // The array row nests arrays at each level, and every record comes back with its keys. Amounts
  // keep their decimals, so "1.0" does not turn into "1", while the number 3 becomes "3". The
  // extra rules and the groups must be lists: empty is accepted, null is not.
  casos::comprobar<ReglasAgrupacion>({
      {base, fmt::format(
                 R"({{"es_automatico":true,"modos_orden":null,"modo_acumulacion":{},"requiere_codigo":false,"es_exclusivo":false,"reglas_extras":[],"grupos":[]}})",
                 MODO)},
      {R"([true,[],["Comensal",false,false],false,false,[["SaldoMinimo","Cuenta","1"]],[[[1,-2],3,"1.0",null]]])",
       R"({"es_automatico":true,"modos_orden":[],"modo_acumulacion":{"nivel":"Comensal","arts_iguales":false,"arts_diferentes":false},)"
       R"("requiere_codigo":false,"es_exclusivo":false,"reglas_extras":[{"tipo":"SaldoMinimo","subtipo":"Cuenta","valor":"1"}],)"
       R"("grupos":[{"arts":[1,-2],"acumular":"3","afectar":"1.0","accion":null}]})"},
      {R"([true,null,["Comensal",false,false],false,false,[]])",
       "invalid length 6, expected struct ReglasAgrupacion with 7 elements at line 1 column 51"},
      {fmt::format(R"({{"es_automatico":true,"modo_acumulacion":{},"requiere_codigo":false,"es_exclusivo":false,"reglas_extras":null,"grupos":[]}})", MODO),
       "invalid type: null, expected a sequence at line 1 column 169"},
      {fmt::format(R"({{"es_automatico":true,"modo_acumulacion":{},"requiere_codigo":false,"es_exclusivo":false,"reglas_extras":[],"grupos":null}})", MODO),
       "invalid type: null, expected a sequence at line 1 column 181"},
  });
  auto r = deserializar<ReglasAgrupacion>(base).value();
  // With no list of order modes any mode is admitted; the empty list below admits none, and a
  // filled one admits just what it names. It is the same rule as for the dates and hours.
  EXPECT_TRUE(r.admite_modo(7));
  r.modos_orden = std::vector<std::int32_t>{};
  EXPECT_FALSE(r.admite_modo(7));
  r.modos_orden = std::vector<std::int32_t>{1, 7};
  EXPECT_TRUE(r.admite_modo(7));
  EXPECT_FALSE(r.admite_modo(2));
}

// "Cuenta" and "Comensal" stand in both enumerations at swapped positions.
TEST(CatalogoDescuentos, CuentaYComensalEnCadaEnumeracion) {
  EXPECT_EQ(deserializar<NivelAcumulacion>(R"("Cuenta")").value(), NivelAcumulacion::Cuenta);
  // Cuenta is 0 here and 1 in the other enumeration. Converting one into the other by its number
  // would turn Cuenta into Comensal, so conversions have to go by name.
  EXPECT_EQ(static_cast<int>(NivelAcumulacion::Cuenta), 0);
  EXPECT_EQ(deserializar<SubtipoReglaExtra>(R"("Cuenta")").value(), SubtipoReglaExtra::Cuenta);
  EXPECT_EQ(static_cast<int>(SubtipoReglaExtra::Cuenta), 1);
  EXPECT_EQ(static_cast<int>(SubtipoReglaExtra::Comensal), 0);
  // The accumulation level knows two names. "ClienteDia" is valid as a subtype of an extra rule,
  // but it must not be accepted here.
  casos::comprobar<ModoAcumulacion>({
      {R"({"nivel":{"Comensal":null},"arts_iguales":true,"arts_diferentes":true})",
       R"({"nivel":"Comensal","arts_iguales":true,"arts_diferentes":true})"},
      {R"(["Cuenta",true])", "invalid length 2, expected struct ModoAcumulacion with 3 elements at line 1 column 15"},
      {R"({"nivel":"Cliente"})", "unknown variant `Cliente`, expected `Cuenta` or `Comensal` at line 1 column 18"},
      {R"({"nivel":"ClienteDia"})", "unknown variant `ClienteDia`, expected `Cuenta` or `Comensal` at line 1 column 21"},
  });
  // "Sucursal" is just the beginning of two listed names, and a beginning does not match. The
  // error lists all six subtypes in their declared order.
  casos::comprobar<ReglaExtraAgrupacion>({
      {R"({"tipo":"PromosMaximas","subtipo":"Cuenta","valor":1})", R"({"tipo":"PromosMaximas","subtipo":"Cuenta","valor":"1"})"},
      {R"(["SaldoMinimo","Comensal","0.5"])", R"({"tipo":"SaldoMinimo","subtipo":"Comensal","valor":"0.5"})"},
      {R"({"tipo":"SaldoMinimo","subtipo":"Sucursal","valor":"1"})",
       "unknown variant `Sucursal`, expected one of `Comensal`, `Cuenta`, `ClienteSiempre`, `ClienteDia`, "
       "`SucursalSiempre`, `SucursalDia` at line 1 column 42"},
      {R"({"tipo":"saldominimo"})", "unknown variant `saldominimo`, expected `SaldoMinimo` or `PromosMaximas` at line 1 column 21"},
  });
}

TEST(CatalogoDescuentos, AgrupamientoPorArticulo) {
  struct Caso {
    bool iguales, diferentes, por_articulo;
  };
  // All four combinations of the two flags: grouping by article holds when equal articles count
  // and different ones do not. With both flags set, articles may mix, so it is false.
  for (const auto& c : {Caso{true, false, true}, Caso{true, true, false}, Caso{false, true, false}, Caso{false, false, false}}) {
    ModoAcumulacion m{NivelAcumulacion::Cuenta, c.iguales, c.diferentes};
    EXPECT_EQ(m.por_articulo(), c.por_articulo) << c.iguales << c.diferentes;
  }
}

TEST(CatalogoDescuentos, GrupoYAccion) {
  // The action may be left out when the group is written with keys and then comes back as null,
  // but an array needs all four elements. An action given as a pair, ["NuevoPU",9.9], is written
  // with its keys. Article ids must be integers: neither "1" nor 1.5 is converted.
  casos::comprobar<Grupo>({
      {R"({"arts":[1,-2],"acumular":3,"afectar":"1.0"})", R"({"arts":[1,-2],"acumular":"3","afectar":"1.0","accion":null})"},
      {R"({"arts":[],"acumular":"2","afectar":"1","accion":["NuevoPU",9.9]})",
       R"({"arts":[],"acumular":"2","afectar":"1","accion":{"tipo":"NuevoPU","valor":"9.9"}})"},
      {R"({"arts":["1"],"acumular":3,"afectar":"1.0"})", "invalid type: string \"1\", expected i32 at line 1 column 12"},
      {R"({"arts":[1.5],"acumular":3,"afectar":"1.0"})", "invalid type: floating point `1.5`, expected i32 at line 1 column 12"},
      {R"({"arts":null,"acumular":3,"afectar":"1.0"})", "invalid type: null, expected a sequence at line 1 column 12"},
      {R"([[],"1","1"])", "invalid length 3, expected struct Grupo with 4 elements at line 1 column 12"},
      {R"({"arts":[],"acumular":3,"afectar":"1","accion":{"tipo":"NuevoPu","valor":"1"}})",
       "unknown variant `NuevoPu`, expected one of `DescPorc`, `DescMonto`, `NuevoPU` at line 1 column 64"},
  });
  // Inside a group null means that there is no action; read on its own, the action is not optional
  // and null is an error.
  casos::comprobar<AccionAfectacion>({
      {R"(["DescMonto"])", "invalid length 1, expected struct AccionAfectacion with 2 elements at line 1 column 13"},
      {"null", "invalid type: null, expected struct AccionAfectacion at line 1 column 4"},
  });
  // A bad article id deep inside fails the whole table.
  casos::comprobar<TablaDescuentos>({
      {std::string(R"({"1":)") + con(fmt::format(
           R"(,"reglas_agrupacion":{{"es_automatico":true,"modo_acumulacion":{},"requiere_codigo":false,"es_exclusivo":false,"reglas_extras":[],"grupos":[{{"arts":["9"],"acumular":"1","afectar":"1"}}]}}}})", MODO)) + "}",
       "invalid type: string \"9\", expected i32 at line 1 column 272"},
  });
}

TEST(CatalogoDescuentos, CopiaProfunda) {
  auto d = deserializar<Descuento>(con(R"(,"fechas":[{"de":"2024-01-01","a":"2024-01-02"}],"horarios":{"1":[]}})")).value();
  // The copy must own its dates and its weekday map. If it shared them with the original, editing
  // one discount would change the other.
  Descuento c = d;
  c.fechas->clear();
  // buscar gives access to the stored list of day 1, so the range goes into the copy's own map;
  // the original's list must stay empty.
  c.horarios->buscar(1)->push_back(RangoHoras{});
  EXPECT_EQ(d.fechas->size(), 1u);
  EXPECT_TRUE(d.horarios->buscar(1)->empty());
}

}  // namespace
