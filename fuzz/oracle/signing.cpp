// SPDX-License-Identifier: Apache-2.0
#include "fuzz/oracle/signing.h"

#include <memory>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include "fuzz/fuzz_support.h"

namespace vesk2fuzz {
namespace {

constexpr char kKey[] =
    "-----BEGIN RSA PRIVATE KEY-----\n"
    "MIIBOgIBAAJBAKBCnBsEOr7WSxnGyNn2U1w6PknhaEBoYjvwZ1qZ8aU4U/irj6+6\n"
    "95YsXoVph0XJRK7KRxlGwsm39n53P6FCbDECAwEAAQJAaxa3m7IC01z9CDd2JXfd\n"
    "kkZ1MwdFk6xs4CKv3bH68GyZd+dh0wd3C5j5aqWIxgxb+cTYNWn0brDvkV2OXnDe\n"
    "AQIhANM8OCGj+yy0Ils85cvu5PyUIW9L1GbonSzDyHZYD8thAiEAwjjuA/M/jKrA\n"
    "Io9UWB+CSlMiv718rutYGJRzhjfqotECIQDS+WJWtyE3FPL7jWc2t/OdEZYTQvlx\n"
    "jwLsot6k1G9yAQIgaxsT/u+s0vjy3dwmyjYOFsjD9/MaCChWu69aCeFaLpECIDIv\n"
    "vQFuTxtoWV86z5Z52K1Hl91cR1OlWm2HSB2/i+pX\n"
    "-----END RSA PRIVATE KEY-----\n";

EVP_PKEY* Key() {
  static EVP_PKEY* const key = [] {
    const std::unique_ptr<BIO, decltype(&BIO_free)> text(BIO_new_mem_buf(kKey, -1), BIO_free);
    return PEM_read_bio_PrivateKey(text.get(), nullptr, nullptr, nullptr);
  }();
  FUZZ_CHECK(key != nullptr);
  return key;
}

std::string DigestOf(std::string_view bytes) {
  std::string digest(32, '\0');
  auto* const out = reinterpret_cast<unsigned char*>(digest.data());
  FUZZ_CHECK(EVP_Digest(bytes.data(), bytes.size(), out, nullptr, EVP_sha256(), nullptr) == 1);
  return digest;
}

std::string HashOf(std::string_view bytes) {
  return "(4:hash6:sha256" + Token(DigestOf(bytes)) + ")";
}

std::string Sign(std::string_view object) {
  static EVP_PKEY_CTX* const context = [] {
    EVP_PKEY_CTX* made = EVP_PKEY_CTX_new(Key(), nullptr);
    FUZZ_CHECK(EVP_PKEY_sign_init(made) == 1);
    FUZZ_CHECK(EVP_PKEY_CTX_set_signature_md(made, EVP_sha256()) == 1);
    return made;
  }();
  const std::string digest = DigestOf(object);
  std::string value(64, '\0');
  size_t length = value.size();
  FUZZ_CHECK(EVP_PKEY_sign(context, reinterpret_cast<unsigned char*>(value.data()), &length,
                           reinterpret_cast<const unsigned char*>(digest.data()),
                           digest.size()) == 1);
  return "(9:signature" + HashOf(object) + SignersKey() + "(7:rsa-1.5" + Token(value) + "))";
}

// The certificate from the key, and for `subject` unless that is empty, with its signature.
std::string Certified(std::string_view cert, const std::string& subject) {
  std::string out = "(";
  for (const std::string_view element : Elements(cert)) {
    if (element.starts_with("(6:issuer")) {
      out += "(6:issuer" + SignersKey() + ")";
    } else if (element.starts_with("(7:subject") && !subject.empty()) {
      out += "(7:subject" + subject + ")";
    } else {
      out += element;
    }
  }
  out += ")";
  return out + Sign(out);
}

std::string List(std::string_view sequence) {
  const auto parts = Elements(sequence);
  if (parts.size() != 4) return std::string(sequence);
  return "(8:sequence" + std::string(parts[1]) + Certified(parts[2], HashOf(parts[1])) + ")";
}

// The end of the element that stands at a place; npos for none.
size_t ElementEnd(std::string_view text, size_t at) {
  size_t depth = 0;
  do {
    if (at >= text.size()) return text.npos;
    if (text[at] == '(' || text[at] == ')') {
      depth += text[at++] == '(' ? 1u : ~size_t{0};
      continue;
    }
    if (text[at] == '[') {
      const size_t close = text.find(']', at);
      if (close == text.npos) return text.npos;
      at = close + 1;
    }
    size_t length = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9' && length < text.size(); ++at) {
      length = length * 10 + static_cast<size_t>(text[at] - '0');
    }
    if (at >= text.size() || text[at] != ':' || length >= text.size() - at) return text.npos;
    at += 1 + length;
  } while (depth > 0);
  return at;
}

}  // namespace

std::vector<std::string_view> Elements(std::string_view list) {
  std::vector<std::string_view> elements;
  if (!list.starts_with('(')) return elements;
  size_t at = 1;
  while (at < list.size() && list[at] != ')') {
    const size_t end = ElementEnd(list, at);
    if (end == list.npos) return {};
    elements.push_back(list.substr(at, end - at));
    at = end;
  }
  return elements;
}

std::string SignersKey() {
  static const std::string text = [] {
    BIGNUM* n = nullptr;
    FUZZ_CHECK(EVP_PKEY_get_bn_param(Key(), OSSL_PKEY_PARAM_RSA_N, &n) == 1);
    std::string bytes(static_cast<size_t>(BN_num_bytes(n)), '\0');
    BN_bn2bin(n, reinterpret_cast<unsigned char*>(bytes.data()));
    BN_free(n);
    const std::string e("\x01\x00\x01", 3);
    return "(10:public-key(3:rsa(1:e" + Token(e) + ")(1:n" + Token(bytes) + ")))";
  }();
  return text;
}

std::string SignedAgain(std::string_view manifest) {
  const auto parts = Elements(manifest);
  if (parts.size() < 6 || parts[0] != "8:manifest") return "";
  const auto block = Elements(parts[3]);
  if (block.size() < 4) return "";
  const auto body = static_cast<size_t>(parts[5].data() - manifest.data());
  std::string content;
  for (const std::string_view part : {parts[1], parts[2], block[1]}) content += part;
  content += manifest.substr(body, manifest.size() - body - 1);

  std::string out = "(8:manifest";
  out.append(parts[1]).append(parts[2]).append("(").append(block[0]).append(block[1]);
  for (size_t i = 2; i < block.size(); i += 2) {
    const bool key = block[i].find("(7:subject(10:public-key") != manifest.npos;
    out += Certified(block[i], i == 2 ? HashOf(content) : key ? SignersKey() : "");
  }
  out += ")(";
  for (const std::string_view element : Elements(parts[4])) {
    out += element.starts_with('(') ? List(element) : element;
  }
  return out + ")" + std::string(manifest.substr(body));
}

}  // namespace vesk2fuzz
