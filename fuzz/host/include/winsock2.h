// Winsock's address functions on the host: inet_pton and ntohl from the C library.
#pragma once

#include <arpa/inet.h>
