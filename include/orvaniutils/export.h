// The one export/import macro of OrvaniUtils.dll.
#pragma once

#if defined(ORVANIUTILS_BUILD)
#define ORVANIUTILS_API __declspec(dllexport)
#elif defined(ORVANIUTILS_STATIC)
#define ORVANIUTILS_API
#else
#define ORVANIUTILS_API __declspec(dllimport)
#endif
