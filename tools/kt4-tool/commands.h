// Subcommands of kt4-tool. Each takes the arguments after its own name and returns the
// process exit status; errors go to standard error as one line.
#pragma once

namespace kt4::tool {

int cmd_check(int argc, char** argv);      // verdict on a data file
int cmd_decode(int argc, char** argv);     // data file -> JSON
int cmd_encode(int argc, char** argv);     // JSON -> data file
int cmd_defaults(int argc, char** argv);   // a band's default data file
int cmd_hexdump(int argc, char** argv);    // radio-form hex dump with sums
int cmd_report(int argc, char** argv);     // the three-page printed report
int cmd_radio_sim(int argc, char** argv);  // a radio on a pseudo-terminal
int cmd_csv_export(int argc, char** argv); // channel plan -> CSV
int cmd_csv_import(int argc, char** argv); // CSV -> data file
int cmd_diff(int argc, char** argv);       // two data files or images, field by field
int cmd_write(int argc, char** argv);      // data file -> radios
int cmd_read(int argc, char** argv);       // radio -> data file
int cmd_verify(int argc, char** argv);     // radio against a data file
int cmd_ports(int argc, char** argv);      // the serial devices there are

}  // namespace kt4::tool
