// The product's version, as the desktop program's configuration and the
// package information carry it.
export const APP_VERSION = '0.0.26';
