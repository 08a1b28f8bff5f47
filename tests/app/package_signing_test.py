#!/usr/bin/env python3
"""The package signer a build compiles in and the package's list, as the build and the packaging script make them.

    package_signing_test.py <source root>

The tests' signer must come out the same on every build (the thumbprint compiled into SetupQuickSigned.exe is
the one the tests sign with); a certificate's thumbprint is the SHA-256 of its DER encoding, PEM or DER alike;
the list names every file but itself, sorted, with its digest, in a library whose resource the setup program
finds where the headers say.
"""
import base64
import hashlib
import pathlib
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

ROOT = pathlib.Path(sys.argv.pop(1)).resolve()
sys.path.insert(0, str(ROOT / "scripts"))
import package_list  # noqa: E402

SIGNER = ROOT / "scripts" / "package_signer.py"


def run_signer(*args: str) -> str:
    return subprocess.run([sys.executable, str(SIGNER), *args], check=True, capture_output=True, text=True).stdout


def der_of_pem(pem: bytes) -> bytes:
    body = pem.decode().split("-----BEGIN CERTIFICATE-----")[1].split("-----END CERTIFICATE-----")[0]
    return base64.b64decode("".join(body.split()))


class TestSigner(unittest.TestCase):
    def setUp(self):
        self.temp = pathlib.Path(tempfile.mkdtemp())

    def tearDown(self):
        shutil.rmtree(self.temp)

    def test_made_the_same_every_time(self):
        made = []
        for name in ("a", "b"):
            run_signer("test-signer", str(self.temp / name), str(self.temp / f"{name}.cpp"))
            made.append([(self.temp / name / f).read_bytes() for f in ("key.pem", "cert.pem", "thumbprint.txt")] +
                        [(self.temp / f"{name}.cpp").read_bytes()])
        self.assertEqual(made[0], made[1])

    def test_thumbprint_is_the_sha256_of_the_certificate(self):
        run_signer("test-signer", str(self.temp / "t"), str(self.temp / "t.cpp"))
        pem = (self.temp / "t" / "cert.pem").read_bytes()
        der = der_of_pem(pem)
        (self.temp / "cert.der").write_bytes(der)
        expected = hashlib.sha256(der).hexdigest().upper()
        self.assertEqual(expected, (self.temp / "t" / "thumbprint.txt").read_text().strip())
        self.assertIn(f'kBuiltInPackageSigner[] = "{expected}";', (self.temp / "t.cpp").read_text())
        for cert in (self.temp / "t" / "cert.pem", self.temp / "cert.der"):
            self.assertEqual(expected, run_signer("thumbprint", str(cert)).strip())
            run_signer("source", str(cert), str(self.temp / "s.cpp"))
            self.assertIn(f'"{expected}"', (self.temp / "s.cpp").read_text())
        run_signer("source", "", str(self.temp / "u.cpp"))
        self.assertIn('kBuiltInPackageSigner[] = "";', (self.temp / "u.cpp").read_text())

    def test_certificate_and_key_belong_together_and_sign_code(self):
        if shutil.which("openssl") is None:
            self.skipTest("openssl missing")
        folder = self.temp / "t"
        run_signer("test-signer", str(folder), str(self.temp / "t.cpp"))
        cert, key = str(folder / "cert.pem"), str(folder / "key.pem")
        subprocess.run(["openssl", "verify", "-check_ss_sig", "-partial_chain", "-trusted", cert, cert], check=True,
                       capture_output=True)
        modulus = [subprocess.run(["openssl", kind, "-noout", "-modulus", "-in", path], check=True,
                                  capture_output=True, text=True).stdout for kind, path in (("x509", cert), ("rsa", key))]
        self.assertEqual(modulus[0], modulus[1])
        text = subprocess.run(["openssl", "x509", "-noout", "-text", "-in", cert], check=True, capture_output=True,
                              text=True).stdout
        self.assertIn("Code Signing", text)


class PackageList(unittest.TestCase):
    def setUp(self):
        self.root = pathlib.Path(tempfile.mkdtemp())
        files = {"Setup.exe": b"MZ program", "Beta/AppSetup/Setup.INI": b"[Startup]\r\n", "version.ini": b"[common]\r\n",
                 "LangFiles/\u00dcbersicht.ini": b"x"}
        for name, data in files.items():
            (self.root / name).parent.mkdir(parents=True, exist_ok=True)
            (self.root / name).write_bytes(data)
        (self.root / "PackageList.dll").write_bytes(b"an older list")
        self.files = files

    def tearDown(self):
        shutil.rmtree(self.root)

    def test_names_every_file_but_itself_sorted_with_its_digest(self):
        lines = package_list.list_text(self.root).decode("utf-8").split("\r\n")
        self.assertEqual("OrvoPackageList 1", lines[0])
        self.assertEqual("", lines[-1])
        expected = sorted(((name.replace("/", "\\"), hashlib.sha256(data).hexdigest()) for name, data in self.files.items()),
                          key=lambda e: e[0].lower())
        self.assertEqual([f"{digest}  {name}" for name, digest in expected], lines[1:-1])

    def test_the_library_holds_the_list_where_its_headers_say(self):
        path = package_list.write(self.root)
        image = path.read_bytes()
        self.assertEqual(image, package_list.write(self.root).read_bytes(), "the same list gives the same file")
        pe = struct.unpack_from("<I", image, 0x3C)[0]
        self.assertEqual(b"PE\0\0", image[pe:pe + 4])
        machine, sections, _, _, _, optional_size, flags = struct.unpack_from("<HHIIIHH", image, pe + 4)
        self.assertEqual((0x14C, 1), (machine, sections))
        self.assertTrue(flags & 0x2000, "a library")
        optional = pe + 24
        resource_rva, resource_size = struct.unpack_from("<II", image, optional + 96 + 2 * 8)
        name, virtual_size, rva, raw_size, raw_at = struct.unpack_from("<8sIIII", image, optional + optional_size)
        self.assertEqual(b".rsrc\0\0\0", name)
        self.assertEqual((rva, virtual_size), (resource_rva, resource_size))
        base = raw_at

        def entry(directory: int) -> tuple:
            named, ids = struct.unpack_from("<HH", image, base + directory + 12)
            self.assertEqual((0, 1), (named, ids))
            return struct.unpack_from("<II", image, base + directory + 16)

        kind, to_names = entry(0)
        ident, to_languages = entry(to_names & 0x7FFFFFFF)
        _, to_data = entry(to_languages & 0x7FFFFFFF)
        self.assertEqual((10, 1), (kind, ident))
        data_rva, size = struct.unpack_from("<II", image, base + to_data)
        at = raw_at + data_rva - rva
        self.assertEqual(package_list.list_text(self.root), image[at:at + size])


if __name__ == "__main__":
    unittest.main()
