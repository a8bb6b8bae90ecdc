// CStringAndFilePro: text conversions, file names and folders, character
// tests, a string splitter, MD5 digests and a TEA string cipher.
//
// This is the public header of the class that npVistrel.dll exports. A
// program that uses the class includes this header and links the DLL's import
// library; nothing else of the plug-in is needed.
//
// Common rules:
// - 8-bit texts are in the active ANSI code page unless a code page is given;
//   wide texts are UTF-16. Characters are compared as code units.
// - The class never allocates for its caller. A refused call leaves the
//   caller's buffer exactly as it was.
// - Nothing but the conversions' out-of-memory error (std::bad_alloc) ever
//   leaves a member as an exception.
#pragma once

#if defined(NPVISTREL_BUILDING_DLL)
#define NPVISTREL_UTIL_API __declspec(dllexport)
#else
#define NPVISTREL_UTIL_API __declspec(dllimport)
#endif

class NPVISTREL_UTIL_API CStringAndFilePro {
 public:
  CStringAndFilePro();
  CStringAndFilePro(const CStringAndFilePro& other);
  // Empties both piece lists, whoever filled them.
  ~CStringAndFilePro();
  // Copies nothing (the class has no data); returns *this.
  CStringAndFilePro& operator=(const CStringAndFilePro& other);

  // --- Text conversions -----------------------------------------------------
  // The whole null-terminated source is converted. The output length counts
  // output elements, terminator included. When the converted text does not
  // fit, the call is refused and nothing is written; the size that would
  // have been needed is not reported. Characters that cannot be converted
  // become the platform's replacement or default character.

  // UTF-16 to the given code page. 0 written, 1 output too small.
  static int ConvertWChar2Char(const wchar_t* source, char* output, int outputBytes,
                               unsigned int codePage);
  // The given code page to UTF-16. 0 written, 1 output too small.
  static int ConvertChar2WChar(const char* source, wchar_t* output, int outputUnits,
                               unsigned int codePage);
  // Active ANSI code page to UTF-8. false: output too small.
  static bool GBK2UTF8(const char* source, char* output, int outputBytes);
  // UTF-8 to the active ANSI code page. false: output too small.
  static bool UTF82GBK(const char* source, char* output, int outputBytes);
  // Source code page to target code page (through UTF-16); source is not
  // modified. false: output too small.
  static bool ConvertACP(char* source, char* output, int outputBytes, unsigned int sourceCodePage,
                         unsigned int targetCodePage);

  // --- File names, file types and folders -----------------------------------

  // Writes the text after the last '.' of name, 'A'-'Z' lower-cased, into
  // output (room for 16 elements). No '.' gives an empty text. 0 written,
  // 3 extension longer than 15 characters (output untouched).
  static int GetFileExtensionName(const char* const name, char* const output);
  static int GetFileExtensionName(const wchar_t* const name, wchar_t* const output);

  // File-type code of name's extension: 0 jpg/jpeg, 1 bmp, 2 png, 3 gif,
  // 4 tga, 5 ras, 6 pcx, 7 tif/tiff, 8 pdf, 9 asf, 10 avi, 11 mp4, 12 wmv,
  // 13 txt, 14 doc/docx, 15 xls/xlsx, 16 rar/zip, 17 exe; -1 no extension
  // (or one longer than 15 characters), -2 any other extension.
  static int CheckFileType(const char* const name);
  static int CheckFileType(const wchar_t* const name);

  // Makes sure the folder that path lives in exists, creating missing parents
  // too. An existing directory stands for itself; otherwise the folder is the
  // text before the last '\' or '/', so the last component of a path is never
  // created. false: no separator, or the folder could not be created.
  static bool CheckPath(const char* const path);
  static bool CheckPath(const wchar_t* const path);

  // --- Character tests and the splitter -------------------------------------

  // True when every character is '0'-'9' (an empty text included).
  static bool IsNumber(const char* text);
  static bool IsNumber(const wchar_t* text);

  // True when every character is 'A'-'Z', 'a'-'z' or occurs in allowed
  // (an empty text included).
  static bool IsLetters(const char* text, const char* allowed);
  static bool IsLetters(const wchar_t* text, const wchar_t* allowed);

  // Cuts text at every separator into pieces kept in a class-wide list of
  // this width, replacing the previous pieces. Returns the number of pieces
  // (separators + 1); an empty text returns 0 and keeps the previous pieces.
  // The wide form widens the separator as a signed 8-bit value.
  unsigned int SpliteString(const char* text, char separator);
  unsigned int SpliteString(const wchar_t* text, char separator);

  // Copies piece index with its terminator into output, which must have room
  // for it. 0 copied, 2 no such piece (output untouched).
  int GetSplitedString(unsigned int index, char* output);
  int GetSplitedString(unsigned int index, wchar_t* output);

  // --- Digests ----------------------------------------------------------------
  // The output receives 32 lower-case hexadecimal digits and a terminator
  // (33 elements). false: a null argument (output untouched).

  // MD5 of the text's bytes; the wide form hashes the text's ANSI code page
  // bytes, so both forms agree on the same text.
  static bool GetMD5FromString(const char* text, char* const output);
  static bool GetMD5FromString(const wchar_t* text, wchar_t* const output);

  // MD5 of the file's bytes. A missing, empty or unreadable file, or one of
  // 2 GiB or more, gives true with an empty text. The 8-bit form refuses
  // names that do not fit the 260-unit path limit with false.
  static bool GetMD5FromFile(const char* const fileName, char* const output);
  static bool GetMD5FromFile(const wchar_t* const fileName, wchar_t* const output);

  // --- TEA string cipher ------------------------------------------------------
  // The key text is hexadecimal (either case); only its first 32 characters
  // count, two per key byte, an odd last digit alone making the last byte;
  // other characters count as 0. outputLength is the capacity on entry and
  // the count written on success. false: output too small (nothing written).

  // Encrypts length bytes in 8-byte blocks (the last padded with zeros) into
  // 16 upper-case hexadecimal characters per block, without a terminator.
  static bool EncryptString(const unsigned char* data, unsigned int length, const char* keyText,
                            unsigned char* output, unsigned int& outputLength);
  // Decrypts each whole group of 16 hexadecimal characters into 8 bytes;
  // characters past the last whole group are ignored. No terminator is added.
  static bool DecryptString(const unsigned char* cipherText, unsigned int length,
                            const char* keyText, unsigned char* output,
                            unsigned int& outputLength);
};
