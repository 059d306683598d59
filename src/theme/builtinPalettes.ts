// The nine palettes that ship with the interface. Each named palette is
// written as a handful of colours from its published scheme; the 33 tokens
// are laid out from them the same way for every palette, so hover, faint and
// border shades keep the relations the stylesheet's own sets have.
import type { ThemePalette, TokenTable } from './palettes';

interface Seed {
  dark: boolean;
  bg: string; // window background behind the cards
  app: string; // the app's root surface
  main: string; // canvas and panels
  sidebar: string;
  card: string;
  inset: string; // sunken fields and code
  border: string;
  text: string;
  muted: string;
  dim: string;
  accent: string;
  red: string;
  pill: string; // background of neutral chips
  onAccent: string; // text on an accent fill
}

function rgb(hex: string): [number, number, number] {
  const h = hex.replace('#', '');
  const full = h.length === 3 ? h.split('').map((c) => c + c).join('') : h;
  return [0, 2, 4].map((i) => parseInt(full.slice(i, i + 2), 16)) as [number, number, number];
}

/** `a` moved towards `b` by `t` (0..1), as hex. */
function mix(a: string, b: string, t: number): string {
  const [x, y] = [rgb(a), rgb(b)];
  return `#${x.map((v, i) => Math.round(v + (y[i] - v) * t).toString(16).padStart(2, '0')).join('')}`;
}

function alpha(hex: string, a: number): string {
  const [r, g, b] = rgb(hex);
  return `rgba(${r}, ${g}, ${b}, ${a})`;
}

function tokens(s: Seed): TokenTable {
  const ink = s.dark ? '#ffffff' : '#000000';
  return {
    '--bg': s.bg,
    '--bg-app': s.app,
    '--bg-main': s.main,
    '--bg-sidebar': s.sidebar,
    '--bg-header': mix(s.main, s.card, 0.5),
    '--bg-card': s.card,
    '--bg-card-hover': mix(s.card, s.text, 0.06),
    '--bg-hover': alpha(s.text, s.dark ? 0.07 : 0.05),
    '--bg-input': s.dark ? s.inset : s.main,
    '--bg-inset': s.inset,
    '--bg-secondary': mix(s.main, s.card, 0.6),
    '--bg-soft': mix(s.card, s.text, 0.04),
    '--bg-toggle': mix(s.card, s.text, 0.14),
    '--border': s.border,
    '--border-faint': mix(s.border, s.main, 0.45),
    '--text-primary': s.text,
    '--text-muted': s.muted,
    '--text-dim': s.dim,
    '--text-h': mix(s.text, ink, 0.35),
    '--text': s.text,
    '--text-secondary': mix(s.text, s.muted, 0.5),
    '--accent': s.accent,
    '--accent-faint': alpha(s.accent, s.dark ? 0.16 : 0.12),
    '--accent-bg': alpha(s.accent, s.dark ? 0.12 : 0.08),
    '--accent-border': alpha(s.accent, s.dark ? 0.42 : 0.35),
    '--code-bg': s.inset,
    '--pill-bg': s.pill,
    '--pill-text': mix(s.text, s.muted, 0.3),
    '--pill-hover': mix(s.pill, s.text, 0.08),
    '--pill-active-text': s.onAccent,
    '--rail-color': s.dim,
    '--muted-red': s.red,
    '--modal-overlay-bg': s.dark ? 'rgba(0, 0, 0, 0.55)' : alpha(mix(s.text, '#000000', 0.5), 0.3),
  };
}

function both(id: string, name: string, light: Seed, dark: Seed, omitDark: string[] = []): ThemePalette {
  const darkTable = tokens(dark);
  for (const token of omitDark) delete darkTable[token];
  return { id, name, supports: 'both', light: tokens(light), dark: darkTable };
}

export const DEFAULT_PALETTE: ThemePalette = { id: 'default', name: 'Default', supports: 'both', light: {}, dark: {} };

export const BUILTIN_PALETTES: readonly ThemePalette[] = [
  DEFAULT_PALETTE,
  both(
    'dracula', 'Dracula',
    { dark: false, bg: '#f5f1de', app: '#fffbeb', main: '#fffbeb', sidebar: '#f5f1de', card: '#ffffff', inset: '#efebd6', border: '#cfcfde', text: '#1f1f1f', muted: '#6c664b', dim: '#8c876f', accent: '#644ac9', red: '#cb3a2a', pill: '#ece7d2', onAccent: '#ffffff' },
    { dark: true, bg: '#21222c', app: '#21222c', main: '#282a36', sidebar: '#21222c', card: '#343746', inset: '#1e1f29', border: '#44475a', text: '#f8f8f2', muted: '#c5c8d6', dim: '#6272a4', accent: '#bd93f9', red: '#ff5555', pill: '#44475a', onAccent: '#282a36' },
  ),
  both(
    'catppuccin', 'Catppuccin',
    { dark: false, bg: '#e6e9ef', app: '#eff1f5', main: '#eff1f5', sidebar: '#e6e9ef', card: '#f7f8fa', inset: '#dce0e8', border: '#ccd0da', text: '#4c4f69', muted: '#6c6f85', dim: '#8c8fa1', accent: '#8839ef', red: '#d20f39', pill: '#ccd0da', onAccent: '#eff1f5' },
    { dark: true, bg: '#181825', app: '#181825', main: '#1e1e2e', sidebar: '#181825', card: '#313244', inset: '#11111b', border: '#45475a', text: '#cdd6f4', muted: '#a6adc8', dim: '#6c7086', accent: '#cba6f7', red: '#f38ba8', pill: '#45475a', onAccent: '#1e1e2e' },
  ),
  both(
    'nord', 'Nord',
    { dark: false, bg: '#e5e9f0', app: '#eceff4', main: '#eceff4', sidebar: '#e5e9f0', card: '#f5f7fa', inset: '#dfe4ec', border: '#d8dee9', text: '#2e3440', muted: '#4c566a', dim: '#7b88a1', accent: '#5e81ac', red: '#bf616a', pill: '#d8dee9', onAccent: '#eceff4' },
    { dark: true, bg: '#2b303b', app: '#2e3440', main: '#2e3440', sidebar: '#2b303b', card: '#3b4252', inset: '#272c36', border: '#434c5e', text: '#eceff4', muted: '#d8dee9', dim: '#7b88a1', accent: '#88c0d0', red: '#bf616a', pill: '#434c5e', onAccent: '#2e3440' },
    ['--pill-hover', '--pill-active-text', '--rail-color'],
  ),
  both(
    'tokyo-night', 'Tokyo Night',
    { dark: false, bg: '#d5d6db', app: '#e1e2e7', main: '#e1e2e7', sidebar: '#d5d6db', card: '#e9e9ed', inset: '#cbccd1', border: '#c4c8da', text: '#3760bf', muted: '#6172b0', dim: '#848cb5', accent: '#2e7de9', red: '#f52a65', pill: '#c4c8da', onAccent: '#ffffff' },
    { dark: true, bg: '#16161e', app: '#16161e', main: '#1a1b26', sidebar: '#16161e', card: '#24283b', inset: '#13131a', border: '#292e42', text: '#c0caf5', muted: '#a9b1d6', dim: '#565f89', accent: '#7aa2f7', red: '#f7768e', pill: '#2f3549', onAccent: '#1a1b26' },
  ),
  both(
    'gruvbox', 'Gruvbox',
    { dark: false, bg: '#f2e5bc', app: '#fbf1c7', main: '#fbf1c7', sidebar: '#f2e5bc', card: '#f9f5d7', inset: '#ebdbb2', border: '#d5c4a1', text: '#3c3836', muted: '#665c54', dim: '#928374', accent: '#af3a03', red: '#9d0006', pill: '#ebdbb2', onAccent: '#fbf1c7' },
    { dark: true, bg: '#1d2021', app: '#1d2021', main: '#282828', sidebar: '#1d2021', card: '#3c3836', inset: '#1d2021', border: '#504945', text: '#ebdbb2', muted: '#bdae93', dim: '#928374', accent: '#fe8019', red: '#fb4934', pill: '#504945', onAccent: '#282828' },
  ),
  both(
    'solarized', 'Solarized',
    { dark: false, bg: '#eee8d5', app: '#fdf6e3', main: '#fdf6e3', sidebar: '#eee8d5', card: '#fffbef', inset: '#eee8d5', border: '#ddd6c1', text: '#586e75', muted: '#657b83', dim: '#93a1a1', accent: '#268bd2', red: '#dc322f', pill: '#eee8d5', onAccent: '#fdf6e3' },
    { dark: true, bg: '#00212b', app: '#002b36', main: '#002b36', sidebar: '#00212b', card: '#073642', inset: '#00212b', border: '#0f4a58', text: '#93a1a1', muted: '#839496', dim: '#586e75', accent: '#268bd2', red: '#dc322f', pill: '#073642', onAccent: '#fdf6e3' },
  ),
  both(
    'github', 'GitHub',
    { dark: false, bg: '#f6f8fa', app: '#ffffff', main: '#ffffff', sidebar: '#f6f8fa', card: '#ffffff', inset: '#f6f8fa', border: '#d0d7de', text: '#1f2328', muted: '#59636e', dim: '#818b98', accent: '#0969da', red: '#cf222e', pill: '#eff2f5', onAccent: '#ffffff' },
    { dark: true, bg: '#010409', app: '#0d1117', main: '#0d1117', sidebar: '#010409', card: '#161b22', inset: '#010409', border: '#30363d', text: '#e6edf3', muted: '#9198a1', dim: '#6e7681', accent: '#4493f8', red: '#f85149', pill: '#21262d', onAccent: '#ffffff' },
  ),
  both(
    'rose-pine', 'Rosé Pine',
    { dark: false, bg: '#f2e9e1', app: '#faf4ed', main: '#faf4ed', sidebar: '#f2e9e1', card: '#fffaf3', inset: '#f2e9e1', border: '#dfdad9', text: '#575279', muted: '#797593', dim: '#9893a5', accent: '#907aa9', red: '#b4637a', pill: '#f2e9e1', onAccent: '#faf4ed' },
    { dark: true, bg: '#16141f', app: '#191724', main: '#191724', sidebar: '#16141f', card: '#1f1d2e', inset: '#16141f', border: '#403d52', text: '#e0def4', muted: '#908caa', dim: '#6e6a86', accent: '#c4a7e7', red: '#eb6f92', pill: '#26233a', onAccent: '#191724' },
  ),
];

/** Ids that older links and settings use for a built-in palette. */
export const PALETTE_ALIASES: Readonly<Record<string, string>> = {
  'catppuccin-latte': 'catppuccin',
  'catppuccin-mocha': 'catppuccin',
};

/** True for the nine built-in ids (aliases are not ids of their own). */
export function isBuiltInPaletteId(id: string): boolean {
  return BUILTIN_PALETTES.some((p) => p.id === id);
}
