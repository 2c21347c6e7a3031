#pragma once
// Redraw deadlines. Nothing redraws by itself: a frame is drawn on input or
// when the earliest requested deadline passes, and between them the run loop
// sleeps in SDL_WaitEventTimeout. Any thread may ask; a request from another
// thread wakes the loop through the waker the loop installs.
#include <chrono>
#include <functional>
#include <optional>

#include "librerias/reloj.hpp"

namespace controles_ui::redibujo {

using Reloj = std::chrono::steady_clock;

/// Asks for a frame within `plazo` from now (0: as soon as possible).
void pedir(std::chrono::milliseconds plazo);

/// Asks for a frame when a time that has run `transcurrido` next reaches a
/// whole multiple of `paso`: the next change of a text that shows that time
/// in whole `paso`s (a clock's minute: the local time since the epoch and one
/// minute; an age in seconds: the age and one second).
void pedir_al_paso(std::chrono::nanoseconds transcurrido, std::chrono::nanoseconds paso);

/// `pedir_al_paso` for the time run from `desde` (a local time since the
/// epoch) to `reloj`'s local now: an age shown in whole `paso`s.
void pedir_al_paso_desde(const librerias::Reloj& reloj, std::chrono::nanoseconds desde, std::chrono::nanoseconds paso);

/// A frame at the next minute of `reloj`'s local time: a clock text that
/// shows the hour and minute changes then.
void pedir_al_minuto(const librerias::Reloj& reloj);

/// The earliest pending deadline, if any.
std::optional<Reloj::time_point> proximo();

/// How long the loop may sleep from `ahora`: none when nothing is pending,
/// zero when a deadline has already passed.
std::optional<std::chrono::milliseconds> espera(Reloj::time_point ahora);

/// Called by the loop as a frame starts: forgets the deadlines that this
/// frame satisfies (requests made while it draws set new ones).
void comenzar_cuadro();

/// Forgets every pending deadline, due or not, so that a test starts from
/// none (tests that run in one process share them).
// Test seam: olvidar.
void olvidar();

/// The loop's way to be woken from another thread (pushes an SDL event).
void poner_despertador(std::function<void()> despertar);

}  // namespace controles_ui::redibujo
