#pragma once
// What the machine says about itself: the operating system's product name
// and the processor's brand text, as the backup run reports them.
#include <string>
#include <string_view>

namespace plataforma::info_sistema {

/// PRETTY_NAME of /etc/os-release (quotes and escapes removed); "---" when
/// it cannot be read.
std::string nombre_so();
/// The same from the text of an os-release file.
std::string nombre_so_de(std::string_view os_release);

/// The processor's brand string from CPUID on x86-64 (cut at the first zero
/// byte, not trimmed; empty when the leaves are missing or the bytes are not
/// UTF-8); elsewhere the first "model name" of /proc/cpuinfo; "---" when
/// neither is there.
std::string nombre_procesador();
/// The first "model name" value of a /proc/cpuinfo text, or "---".
std::string modelo_de_cpuinfo(std::string_view cpuinfo);

}  // namespace plataforma::info_sistema
