#pragma once

#include <QByteArray>

// Huge pages for the program's large blocks. A preview window's first
// picture, its window's buffers and a conversion's picture buffers are
// blocks of megabytes allocated fresh each time, and with 4 KB pages each
// page's first touch is a fault of its own: on virtual machines that page
// in software, most of a window's open. glibc's allocator backs its large
// blocks with the kernel's huge pages when asked to, which it reads from
// GLIBC_TUNABLES only as a program starts. Nothing here touches a widget.
namespace LargePages {

// What GLIBC_TUNABLES holds for the allocator to ask for huge pages:
// `current` with the setting added, or empty when `current` already says
// anything about it (a choice made outside the program stands).
QByteArray tunablesAskingForThem(const QByteArray& current);

// Whether the kernel, by the text of its setting
// (/sys/kernel/mm/transparent_hugepage/enabled), gives huge pages only
// where a program asks for them. When it gives them everywhere or never,
// asking changes nothing.
bool kernelGivesThemWhenAsked(const QByteArray& setting);

// Starts the program again, once and with the same arguments, with its
// allocator asking for huge pages, when the allocator is glibc's, the
// kernel gives them only when asked, and the environment does not say
// otherwise. Returns when it does not start again, or could not. First
// thing in main, before any thread starts.
void restartWithThem(char** argv);

} // namespace LargePages
