// The user's own palettes, kept in page storage only (not mirrored to
// settings.json). What is read back is checked again like an imported file:
// page storage is as untrusted as the file it came from.
import { readRaw, writeRaw } from '../state/storage';
import { BUILTIN_PALETTES, PALETTE_ALIASES, DEFAULT_PALETTE } from './builtinPalettes';
import { isPaletteShape, unsafeValueReason, type ThemePalette } from './palettes';

export const CUSTOM_THEMES_KEY = 'tb-custom-themes';

export function loadCustomPalettes(): ThemePalette[] {
  const raw = readRaw(CUSTOM_THEMES_KEY);
  if (!raw) return [];
  try {
    const value: unknown = JSON.parse(raw);
    if (!Array.isArray(value)) return [];
    return value.filter((p): p is ThemePalette => isPaletteShape(p) && unsafeValueReason(p) === null);
  } catch {
    return [];
  }
}

export function saveCustomPalettes(list: readonly ThemePalette[]): void {
  writeRaw(CUSTOM_THEMES_KEY, JSON.stringify(list));
}

/** Stores a palette, replacing one of the same id and moving it to the end. */
export function addCustomPalette(palette: ThemePalette): ThemePalette[] {
  const list = [...loadCustomPalettes().filter((p) => p.id !== palette.id), palette];
  saveCustomPalettes(list);
  return list;
}

export function removeCustomPalette(id: string): ThemePalette[] {
  const list = loadCustomPalettes().filter((p) => p.id !== id);
  saveCustomPalettes(list);
  return list;
}

/** Built-in first, then the user's; an id that matches nothing is the default palette. */
export function resolvePalette(id: string): ThemePalette {
  const target = Object.prototype.hasOwnProperty.call(PALETTE_ALIASES, id) ? PALETTE_ALIASES[id] : id;
  return (
    BUILTIN_PALETTES.find((p) => p.id === target) ??
    loadCustomPalettes().find((p) => p.id === target) ??
    DEFAULT_PALETTE
  );
}
