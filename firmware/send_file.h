#pragma once
#include <cstdio>
#include <string>
#include "firmware/block_source.h"
#include "firmware/transfer_port.h"

namespace firmware {

// How long the receiver may take to open the batch.
constexpr std::uint32_t kHandshakeTimeoutMs = 30000;

// Sends the file at the path as a one-file YMODEM batch through a port that is
// open and configured, printing "Sending PATH..." before and "Sent OK" after a
// successful transfer on standard output, and the progress line before every
// read of the file. Returns 0 on success, 1 on any failure; nothing is sent
// when the file cannot be opened. *code, when given, gets the sender's result
// (firmware/transfer_result.h), ERR_SOURCE for a file that could not be read.
// Where the transfer prints its lines ("Sending PATH...", the progress, "Sent
// OK"): standard output unless set. A run that prints JSON there sends them to
// standard error instead. Set before any transfer begins.
void SetTransferLines(std::FILE* out);
std::FILE* TransferLines();

int SendFile(CTransferPort* port, const char* path, ITransferProgress* progress = nullptr,
             std::int32_t* code = nullptr);

// True when the file at the path can be sent: it opens for reading, is a
// regular file of less than 2^31 bytes, and its path and size fit the header
// block. Asked before the tracker is asked for its loader, which from then on
// waits for an image and answers nothing else.
// *whyNot, when given, gets the reason a path cannot be sent.
bool ImageCanBeSent(const char* path, std::string* whyNot = nullptr);

}  // namespace firmware
