// Reading the radio's memory (F5) and sending the working data to it (F6) through the
// interface box on the serial port.
#pragma once

#include <cstdint>

#include "ui/context.h"

namespace kt4 {

// The port operations on the port of ctx.settings.com_port_index, over the BIOS-style
// serial service of the Platform. Each returns 0 on success, non-zero on failure.

// Raises DTR and RTS, then sets 9600 baud 8N2; fails on a time-out or without DSR.
int port_open(AppContext& ctx);
// Line and modem status; fails on a time-out, a framing, parity or overrun error or without
// DSR. data_ready is set from the line status either way.
int port_status(AppContext& ctx, bool& data_ready);
// Sends one byte; fails when the send timed out.
int port_send(AppContext& ctx, std::uint8_t byte);
// Waits (up to the driver's time-out) for one byte; fails on a time-out or a line error,
// with byte 0.
int port_receive(AppContext& ctx, std::uint8_t& byte);

void send_to_radio(AppContext& ctx);
void read_from_radio(AppContext& ctx);

}  // namespace kt4
