/*
 * Draws the fields of both countries' invoice forms and decides when an edited tax id starts a
 * lookup. A drawing pass keeps the form's lock from the first field to the last, and the controls
 * write straight into the locked form. The lookup is only handed to the worker slot from here, so
 * its own lock on the form has to wait until the drawing is over. Drop-downs show catalogue
 * descriptions but store codes.
 */
#include "paneles/facturacion/dialogos.hpp"

#include <imgui.h>

#include "controles_ui/registro.hpp"
#include "controles_ui/ui_campos.hpp"
#include "controles_ui/widgets.hpp"
#include "modelo/enums.hpp"
#include "modelo/pandora.hpp"
#include "sistema/contexto.hpp"
#include "sistema/textos.hpp"

namespace paneles::facturacion {

namespace {

namespace mf = modelo::facturacion;

/// The tax-id label of the installation's country, read under its lock.
std::string etiqueta_id_fiscal(const sistema::Contexto& ctx) {
  // The guard is a temporary that ends with this statement, so the installation record is not held
  // while the field is drawn.
  const modelo::Pais pais = ctx.pandora->bloquear()->pais;
  return pais == modelo::Pais::GTM ? "NIT/CUI" : "RFC";
}

void rotulo_factura(std::string_view texto) { controles_ui::etiqueta(texto); }

/// A drop-down under `id` whose face is the description of `campo`.
void lista_catalogo(std::string_view id, const CatalogoFiscal& catalogo, std::string& campo,
                    void (*opciones)(const CatalogoFiscal&, mf::DatosFacturaMex&), mf::DatosFacturaMex* formulario) {
  // Nothing precedes the "###", so no label appears beside the box and the text only serves as the
  // widget's id.
  const std::string etiqueta = "###" + std::string(id);
  const std::string cara = controles_ui::texto_imgui(cara_catalogo(catalogo, campo));
  ImGui::SetNextItemWidth(-1);
  // Its options are tall: the list holds more than Dear ImGui's default.
  const bool abierto = ImGui::BeginCombo(etiqueta.c_str(), cara.c_str(), ImGuiComboFlags_HeightLarge);
  controles_ui::registro::anotar(etiqueta, "combo", false);
  // Dear ImGui wants EndCombo only after a BeginCombo that returned true. Leaving before the
  // segment is pushed keeps push and pop paired as well.
  if (!abierto) return;
  controles_ui::registro::empujar_segmento(std::string(id));
  // With both pointers set, the routine picks its own field of the form, the same one `campo`
  // refers to. The fiscal regime passes null for both and has its code written through `campo`.
  if (opciones && formulario)
    opciones(catalogo, *formulario);
  else
    opciones_catalogo(catalogo, campo);
  controles_ui::registro::sacar_segmento();
  ImGui::EndCombo();
}

/// The tax-id field: a lookup is asked when its edit calls for one.
template <class Iniciar>
void campo_id_fiscal(sistema::Contexto& ctx, std::string& id_fiscal, std::size_t minimo, Iniciar iniciar) {
  // The copy must be taken before the field is drawn, because the control edits `id_fiscal` in
  // place.
  const std::string antes = id_fiscal;
  const std::string titulo = etiqueta_id_fiscal(ctx);
  rotulo_factura(titulo);
  controles_ui::campo_texto(ctx, titulo, std::nullopt, std::nullopt, id_fiscal);
  if (pide_consulta(antes, id_fiscal, minimo)) (void)iniciar();
}

}  // namespace

// Comparing with the previous text keeps an untouched id from asking again each frame. With a
// minimum of 12, an edit from 11 to 12 bytes asks, one from 13 to 12 asks too, and one from 12 to
// 11 does not.
bool pide_consulta(std::string_view antes, std::string_view ahora, std::size_t minimo) {
  return ahora != antes && ahora.size() >= minimo;
}

std::string cara_catalogo(const CatalogoFiscal& catalogo, std::string_view codigo) {
  if (const std::string* d = catalogo.buscar(std::string(codigo))) return *d;
  return "---";
}

void opciones_catalogo(const CatalogoFiscal& catalogo, std::string& campo) {
  int i = 0;
  for (const auto& [codigo, descripcion] : catalogo) {
    // The position is the id, so two entries with the same description remain separate options.
    ImGui::PushID(i);
    const bool elegido = codigo == campo;
    const std::string o = controles_ui::texto_imgui(descripcion);
    const bool clic = controles_ui::opcion_lista(o.c_str(), elegido);
    controles_ui::registro::anotar_ultimo(std::to_string(i), descripcion, "opcion", clic);
    if (clic) campo = codigo;
    // Acts on the option just drawn, so the list opens at the current choice.
    if (elegido) ImGui::SetItemDefaultFocus();
    ImGui::PopID();
    ++i;
  }
}

void opciones_forma_pago(const CatalogoFiscal& catalogo, mf::DatosFacturaMex& formulario) {
  opciones_catalogo(catalogo, formulario.forma_pago);
}

void opciones_uso_cfdi(const CatalogoFiscal& catalogo, mf::DatosFacturaMex& formulario) {
  opciones_catalogo(catalogo, formulario.uso_cfdi);
}

void dialogo(DialogoFacturaMex& d, sistema::Contexto& ctx) {
  controles_ui::registro::Ambito a("formulario");
  auto f = d.formulario->bloquear();
  // The job gets the shared form, not the guard `f`. Running the lookup directly here would ask
  // for the form's lock while this function still holds it.
  campo_id_fiscal(ctx, f->rfc, kMinimoRfc, [&] { return iniciar_consulta_rfc(d.formulario, ctx); });
  const auto texto = [&](std::uint32_t id, std::string& campo) {
    const std::string t(sistema::texto(ctx, id));
    rotulo_factura(t);
    controles_ui::campo_texto(ctx, t, std::nullopt, std::nullopt, campo);
  };
  texto(327, f->razon);
  {
    const std::string t(sistema::texto(ctx, 328));
    rotulo_factura(t);
    controles_ui::campo_numerico(ctx, t, f->cp, controles_ui::ModoTeclado::libre());
  }
  rotulo_factura(sistema::texto(ctx, 329));
  lista_catalogo("select regfiscal", d.regimenes, f->reg_fiscal, nullptr, nullptr);
  rotulo_factura(sistema::texto(ctx, 330));
  // `&*f` lends the form held by the guard; the pointer is good only while `f` lives and must not
  // be kept.
  lista_catalogo("select forma pago", d.formas_pago, f->forma_pago, &opciones_forma_pago, &*f);
  rotulo_factura(sistema::texto(ctx, 331));
  lista_catalogo("select uso cfdi", d.usos_cfdi, f->uso_cfdi, &opciones_uso_cfdi, &*f);
  texto(332, f->correo);
}

// `correo` has no field in this form, yet a lookup fills it and the invoice request sends it with
// the rest.
void dialogo_gtm(DialogoFacturaGtm& d, sistema::Contexto& ctx) {
  controles_ui::registro::Ambito a("formulario");
  auto f = d.formulario->bloquear();
  campo_id_fiscal(ctx, f->nit, kMinimoNit, [&] { return iniciar_consulta_nit(d.formulario, ctx); });
  const auto texto = [&](std::uint32_t id, std::string& campo) {
    const std::string t(sistema::texto(ctx, id));
    rotulo_factura(t);
    controles_ui::campo_texto(ctx, t, std::nullopt, std::nullopt, campo);
  };
  texto(158, f->nombre);
  texto(359, f->direccion.calle);
  texto(360, f->direccion.ne);
  texto(361, f->direccion.ni);
  const std::string t(sistema::texto(ctx, 328));
  rotulo_factura(t);
  controles_ui::campo_numerico(ctx, t, f->direccion.cp, controles_ui::ModoTeclado::libre());
}

void DialogoFacturaMex::mostrar(sistema::Contexto& ctx) { dialogo(*this, ctx); }

void DialogoFacturaGtm::mostrar(sistema::Contexto& ctx) { dialogo_gtm(*this, ctx); }

}  // namespace paneles::facturacion
