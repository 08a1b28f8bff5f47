#!/usr/bin/env python3
"""The package signer a build of the setup program trusts, fixed when it is built.

    package_signer.py source <certificate or ""> <out.cpp>
        writes the C++ source that defines kBuiltInPackageSigner: the SHA-256 of the certificate's DER
        encoding (the certificate as PEM or DER), or "" for a build that names no signer
    package_signer.py thumbprint <certificate>
        prints that SHA-256 (what a build named with this certificate compiles in)
    package_signer.py test-signer <folder> <out.cpp>
        makes the tests' signer in folder (key.pem, cert.pem, thumbprint.txt) and its source: always the
        same key and certificate, derived from a fixed starting text, so that a rebuild compiles the same
        thumbprint and the tests sign with the key the program trusts

The test key is made here, in plain Python, because openssl draws every key at random and stamps the
certificate with the current time. It is a test key only: the text it is derived from is in this file.
"""
import base64
import hashlib
import pathlib
import random
import sys

TEST_KEY_ORIGIN = "Orvo Suite III test package signer 1"
TEST_SUBJECT = "Vintral Test Signing"


def der_of_certificate(data: bytes) -> bytes:
    text = data.decode("ascii", "replace")
    begin = "-----BEGIN CERTIFICATE-----"
    if begin not in text:
        return data
    body = text.split(begin, 1)[1].split("-----END CERTIFICATE-----", 1)[0]
    return base64.b64decode("".join(body.split()))


def source_text(thumbprint: str, origin: str) -> str:
    return (f"// Made by scripts/package_signer.py ({origin}): the certificate the package must be signed with.\n"
            "extern const char kBuiltInPackageSigner[];\n"
            f'const char kBuiltInPackageSigner[] = "{thumbprint}";\n')


def write_if_changed(path: pathlib.Path, data: bytes) -> None:
    # An unchanged output keeps its time: nothing that depends on it is rebuilt.
    if path.is_file() and path.read_bytes() == data:
        return
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data)


# DER, as much of it as a certificate needs.
def der_length(n: int) -> bytes:
    if n < 0x80:
        return bytes([n])
    raw = n.to_bytes((n.bit_length() + 7) // 8, "big")
    return bytes([0x80 | len(raw)]) + raw


def tlv(tag: int, content: bytes) -> bytes:
    return bytes([tag]) + der_length(len(content)) + content


def der_int(v: int) -> bytes:
    return tlv(0x02, v.to_bytes(v.bit_length() // 8 + 1, "big"))


def seq(*items: bytes) -> bytes:
    return tlv(0x30, b"".join(items))


def oid(dotted: str) -> bytes:
    parts = [int(p) for p in dotted.split(".")]
    body = bytes([parts[0] * 40 + parts[1]])
    for p in parts[2:]:
        chunk = [p & 0x7F]
        p >>= 7
        while p:
            chunk.insert(0, 0x80 | (p & 0x7F))
            p >>= 7
        body += bytes(chunk)
    return tlv(0x06, body)


NULL = b"\x05\x00"
SHA256_RSA = seq(oid("1.2.840.113549.1.1.11"), NULL)


def is_probable_prime(n: int, rng: random.Random) -> bool:
    for p in (2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37):
        if n % p == 0:
            return n == p
    d, r = n - 1, 0
    while d % 2 == 0:
        d //= 2
        r += 1
    for _ in range(40):
        x = pow(rng.randrange(2, n - 2), d, n)
        if x in (1, n - 1):
            continue
        for _ in range(r - 1):
            x = pow(x, 2, n)
            if x == n - 1:
                break
        else:
            return False
    return True


def prime(rng: random.Random, bits: int, e: int) -> int:
    while True:
        candidate = rng.getrandbits(bits) | (3 << (bits - 2)) | 1
        if (candidate - 1) % e != 0 and is_probable_prime(candidate, rng):
            return candidate


def test_signer(folder: pathlib.Path, out: pathlib.Path) -> None:
    rng = random.Random(TEST_KEY_ORIGIN)
    e = 65537
    p = prime(rng, 1024, e)
    q = prime(rng, 1024, e)
    n = p * q
    d = pow(e, -1, (p - 1) * (q - 1))
    name = seq(tlv(0x31, seq(oid("2.5.4.3"), tlv(0x0C, TEST_SUBJECT.encode()))))
    public_key = seq(seq(oid("1.2.840.113549.1.1.1"), NULL), tlv(0x03, b"\x00" + seq(der_int(n), der_int(e))))
    extensions = tlv(0xA3, seq(
        seq(oid("2.5.29.19"), tlv(0x04, seq())),                                  # basicConstraints: no CA
        seq(oid("2.5.29.15"), tlv(0x01, b"\xff"), tlv(0x04, tlv(0x03, b"\x07\x80"))),  # keyUsage: digitalSignature
        seq(oid("2.5.29.37"), tlv(0x04, seq(oid("1.3.6.1.5.5.7.3.3")))),        # extKeyUsage: code signing
    ))
    validity = seq(tlv(0x17, b"200101000000Z"), tlv(0x17, b"491231235959Z"))
    tbs = seq(tlv(0xA0, der_int(2)), der_int(0x4F52564F), SHA256_RSA, name, validity, name, public_key, extensions)
    digest_info = bytes.fromhex("3031300d060960864801650304020105000420") + hashlib.sha256(tbs).digest()
    size = (n.bit_length() + 7) // 8
    padded = b"\x00\x01" + b"\xff" * (size - 3 - len(digest_info)) + b"\x00" + digest_info
    signature = pow(int.from_bytes(padded, "big"), d, n).to_bytes(size, "big")
    certificate = seq(tbs, SHA256_RSA, tlv(0x03, b"\x00" + signature))
    key = seq(*(der_int(v) for v in (0, n, e, d, p, q, d % (p - 1), d % (q - 1), pow(q, -1, p))))

    def pem(label: str, der: bytes) -> bytes:
        b64 = base64.b64encode(der).decode()
        lines = [b64[i:i + 64] for i in range(0, len(b64), 64)]
        return ("\n".join([f"-----BEGIN {label}-----", *lines, f"-----END {label}-----", ""])).encode()

    thumbprint = hashlib.sha256(certificate).hexdigest().upper()
    write_if_changed(folder / "key.pem", pem("RSA PRIVATE KEY", key))
    write_if_changed(folder / "cert.pem", pem("CERTIFICATE", certificate))
    write_if_changed(folder / "thumbprint.txt", (thumbprint + "\n").encode())
    write_if_changed(out, source_text(thumbprint, "the tests' signer").encode())


def main() -> None:
    if len(sys.argv) == 4 and sys.argv[1] == "source":
        if sys.argv[2]:
            der = der_of_certificate(pathlib.Path(sys.argv[2]).read_bytes())
            text = source_text(hashlib.sha256(der).hexdigest().upper(), pathlib.Path(sys.argv[2]).name)
        else:
            text = source_text("", "no signer named: an unsigned build")
        write_if_changed(pathlib.Path(sys.argv[3]), text.encode())
    elif len(sys.argv) == 3 and sys.argv[1] == "thumbprint":
        print(hashlib.sha256(der_of_certificate(pathlib.Path(sys.argv[2]).read_bytes())).hexdigest().upper())
    elif len(sys.argv) == 4 and sys.argv[1] == "test-signer":
        test_signer(pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
