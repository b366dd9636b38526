/* Small ciphers and codings for the application's own data.
 *
 * These calls need the environment to be ready (see environment.h) but no tunnel. They work from
 * any thread and do not block. Input and output must not overlap. Nothing here authenticates data:
 * a cipher text that was tampered with deciphers to something else, with no error.
 */

#ifndef YRN_CRYPTO_H
#define YRN_CRYPTO_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The results of YRN_API_Encrypt, YRN_API_Decrypt and YRN_API_MD5. Each takes the size of `out` in
 * `*out_length`, zeroes that much, and on success leaves the length of its output there. */
enum {
  YRN_CRYPTO_OK = 0,
  YRN_CRYPTO_FAILED = 1, /* also when the environment is not ready */
  YRN_CRYPTO_BAD_PARAMETER = 2000,
  YRN_CRYPTO_OUTPUT_TOO_SHORT = 2001
};

/* Enciphers 1 to 1024 bytes with the key that the library was built with, so it hides them only
 * from those who do not have the library. The output is the AES-256-CBC cipher text of the data,
 * filled with zeros to a multiple of 16 bytes, and one more byte that counts those zeros. */
uint32_t YRN_API_Encrypt(const void* data, uint32_t length, void* out, uint32_t* out_length);

/* Undoes YRN_API_Encrypt for up to 2048 bytes. `out` must be as long as the input. Input that is
 * not whole blocks and a count of 0 to 15 is a bad parameter. */
uint32_t YRN_API_Decrypt(const void* data, uint32_t length, void* out, uint32_t* out_length);

/* Writes the MD5 digest of up to 1024 bytes as 32 lower-case hexadecimal digits. They are
 * terminated only if `out` is longer than that. */
uint32_t YRN_API_MD5(const void* data, uint32_t length, char* out, uint32_t* out_length);

/* AES-256-CBC with a key of 32 bytes and an IV of 16. The data, of at least one byte, is filled
 * with zeros to a multiple of 16 bytes, and the caller must remember its length. `*out_length` is
 * the size of `out`, at least `length` + 32, and then the cipher text's length. Gives 0 or 1. */
uint32_t YRN_API_AES256_Encrypt(const void* data, uint32_t length, void* out, uint32_t* out_length,
                                const void* key, const void* iv);

/* Deciphers a non-zero multiple of 16 bytes into as many bytes of `out`. Gives 0 or 1. */
uint32_t YRN_API_AES256_Decrypt(const void* data, void* out, uint32_t length, const void* key,
                                const void* iv);

/* Writes the data as one terminated line of padded Base64. `out_size` must be enough for that, and
 * at least twice `length`. Gives the number of characters, or 0 on failure. */
uint32_t YRN_API_Base64Encode(const void* data, uint32_t length, char* out, int32_t out_size);

/* Decodes `length` characters in place, skipping all that are not in the Base64 alphabet. Gives
 * the number of bytes, which are not terminated, or 0 on failure. */
uint32_t YRN_API_Base64Decode(char* text, int32_t length);

#ifdef __cplusplus
}
#endif

#endif
