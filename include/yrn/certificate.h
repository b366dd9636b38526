/* The client certificate, for gateways that ask for one. */

#ifndef YRN_CERTIFICATE_H
#define YRN_CERTIFICATE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The types of ClientCertImportInfo. DER and PEM are told apart by the data, whichever is named. */
enum {
  YRN_CERT_DER = 1,
  YRN_CERT_PEM = 2,
  YRN_CERT_PKCS12 = 3 /* certificate and key in one; the certificate signed with SHA-1 or MD5 */
};

/* The results of YRN_API_ImportCert. */
enum {
  YRN_CERT_OK = 0,
  YRN_CERT_ERR_FAILED = 1, /* unreadable data, a wrong password, or the wrong moment */
  YRN_CERT_ERR_NO_KEY = 21,
  YRN_CERT_ERR_KEY_MISMATCH = 23, /* the key is not the certificate's */
  YRN_CERT_ERR_TYPE = 24,
  YRN_CERT_ERR_SUBJECT = 25,
  YRN_CERT_ERR_TOO_LONG = 26,
  YRN_CERT_ERR_PURPOSE = 30 /* the certificate may not be used by a TLS client */
};

typedef struct ClientCertImportInfo {
  const void* certificate;     /* of a chain, only the client's own is presented */
  const void* private_key;     /* not used with YRN_CERT_PKCS12, nor are its length and type */
  uint32_t certificate_length; /* at most 3072 */
  uint32_t private_key_length;
  uint16_t certificate_type;
  uint16_t private_key_type; /* YRN_CERT_DER or YRN_CERT_PEM */
  const char* password;      /* of an enciphered PEM key or of the bundle; may be NULL */
} ClientCertImportInfo;

/* Sets the certificate that every later tunnel presents; the data is copied. A NULL `info` only
 * drops the present one, and so does an import that fails on its data.
 *
 * `expected_subject`, unless NULL, must equal the certificate's common name in any letter case. For
 * want of one, the first present of unit, organisation, e-mail address, locality, state and country
 * is compared. Only the first 67 bytes of the name count. `reserved` is ignored.
 *
 * Works from any thread. Gives YRN_CERT_ERR_FAILED, and changes nothing, unless the environment is
 * ready and the tunnel is offline. */
uint32_t YRN_API_ImportCert(const ClientCertImportInfo* info, uint32_t reserved,
                            const char* expected_subject);

#ifdef __cplusplus
}
#endif

#endif
