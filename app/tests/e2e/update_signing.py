"""A throw-away update-signing key for the update journey, in minisign's
format, made and used with OpenSSL's Ed25519.

The build makes the key once (`make-key`) and compiles its public half into
the test build of the program, the only program that trusts it; the journey
signs its stand-in update with the secret half (`sign`). The shipped program
keeps trusting only the release key.

usage: update_signing.py make-key KEY_PEM HEADER
"""
import base64
import hashlib
import os
import subprocess
import sys
import tempfile

OPENSSL = "openssl"


def public_key(pem):
    """The raw 32-byte Ed25519 public key of the PEM secret key."""
    der = subprocess.run([OPENSSL, "pkey", "-in", pem, "-pubout", "-outform", "DER"],
                         check=True, capture_output=True).stdout
    return der[-32:]


def key_id(pem):
    # Any 8 bytes serve; taken from the key so both halves agree on them.
    return hashlib.sha256(public_key(pem)).digest()[:8]


def public_key_file(pem):
    """The two-line minisign public-key file."""
    blob = b"Ed" + key_id(pem) + public_key(pem)
    return "untrusted comment: update journey key\n" + base64.b64encode(blob).decode() + "\n"


def _ed25519(pem, message):
    with tempfile.NamedTemporaryFile() as f:
        f.write(message)
        f.flush()
        return subprocess.run([OPENSSL, "pkeyutl", "-sign", "-rawin", "-inkey", pem, "-in", f.name],
                              check=True, capture_output=True).stdout


def sign(pem, data, trusted="timestamp:1 file:update"):
    """The minisign signature file of `data` (pre-hashed, algorithm "ED")."""
    signature = _ed25519(pem, hashlib.blake2b(data, digest_size=64).digest())
    line = base64.b64encode(b"ED" + key_id(pem) + signature).decode()
    comment = base64.b64encode(_ed25519(pem, signature + trusted.encode())).decode()
    return f"untrusted comment: update journey\n{line}\ntrusted comment: {trusted}\n{comment}\n"


def make_key(pem, header):
    os.makedirs(os.path.dirname(os.path.abspath(pem)), exist_ok=True)
    if os.path.exists(pem):
        os.remove(pem)
    subprocess.run([OPENSSL, "genpkey", "-algorithm", "ed25519", "-out", pem], check=True, capture_output=True)
    os.chmod(pem, 0o600)
    text = base64.b64encode(public_key_file(pem).encode()).decode()
    with open(header + ".tmp", "w") as f:
        f.write("// Made by the build for the update journey's test program; never shipped.\n"
                "#pragma once\n\n"
                f'inline constexpr const char* kJourneyUpdaterPublicKey = "{text}";\n')
    os.replace(header + ".tmp", header)


if __name__ == "__main__":
    if len(sys.argv) != 4 or sys.argv[1] != "make-key":
        sys.exit(__doc__)
    make_key(sys.argv[2], sys.argv[3])
