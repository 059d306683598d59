// The 33 colour tokens a palette may override, in the order they are cleared.
// Everything else the stylesheet defines (token pills, metrics, group colours)
// stays the mode's own, whatever the palette.
export const PALETTE_TOKENS = [
  '--bg', '--bg-app', '--bg-main', '--bg-sidebar', '--bg-header', '--bg-card', '--bg-card-hover', '--bg-hover',
  '--bg-input', '--bg-inset', '--bg-secondary', '--bg-soft', '--bg-toggle', '--border', '--border-faint',
  '--text-primary', '--text-muted', '--text-dim', '--text-h', '--text', '--text-secondary',
  '--accent', '--accent-faint', '--accent-bg', '--accent-border', '--code-bg',
  '--pill-bg', '--pill-text', '--pill-hover', '--pill-active-text', '--rail-color', '--muted-red', '--modal-overlay-bg',
] as const;

export type PaletteToken = (typeof PALETTE_TOKENS)[number];
