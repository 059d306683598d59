// Puts a palette on the page: the mode on <html data-theme> and the palette's
// colours as inline custom properties over the stylesheet's set for that mode.
import { resolvePalette } from './customPalettes';
import { PALETTE_TOKENS } from './paletteTokens';
import { applicableEntries, paletteMode, paletteTable, type PaletteMode } from './palettes';

// Names set by the previous palette beyond the 33 tokens, so that switching
// palettes never leaves one palette's extra colour behind.
let extraNames: string[] = [];

/** Applies palette `id` in `mode`; returns the mode actually shown (a one-mode palette keeps its own). */
export function applyPalette(id: string, mode: PaletteMode, root: HTMLElement = document.documentElement): PaletteMode {
  const palette = resolvePalette(id);
  const applied = paletteMode(palette, mode);
  for (const token of [...PALETTE_TOKENS, ...extraNames]) root.style.removeProperty(token);
  extraNames = [];
  for (const [name, value] of applicableEntries(paletteTable(palette, applied))) {
    root.style.setProperty(name, value.trim());
    if (!(PALETTE_TOKENS as readonly string[]).includes(name)) extraNames.push(name);
  }
  root.setAttribute('data-theme', applied);
  return applied;
}
