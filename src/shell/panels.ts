// The side panels the frame knows: their order in the activity bar and on the
// Ctrl+1…8 keys, their message keys and their width limits.
export const panelIds = ['ai', 'inspector', 'breakdown', 'test', 'code', 'library', 'help', 'grep'] as const;

export type PanelId = (typeof panelIds)[number];

export function isPanelId(value: unknown): value is PanelId {
  return typeof value === 'string' && (panelIds as readonly string[]).includes(value);
}

export const panelTitleKey: Record<PanelId, string> = {
  ai: 'ui.ai.title',
  inspector: 'ui.panel.inspector.title',
  breakdown: 'ui.panel.breakdown.title',
  test: 'ui.panel.test.title',
  code: 'ui.panel.code.title',
  library: 'ui.panel.library.title',
  help: 'ui.panel.help.title',
  grep: 'ui.panel.grep.title',
};

export const panelDefaultWidth: Record<PanelId, number> = {
  inspector: 320,
  breakdown: 440,
  ai: 360,
  test: 400,
  code: 400,
  library: 340,
  help: 400,
  grep: 440,
};

export const panelMinWidth: Record<PanelId, number> = {
  inspector: 260,
  breakdown: 360,
  ai: 260,
  test: 260,
  code: 260,
  library: 260,
  help: 260,
  grep: 260,
};

/** The widest a panel may be: leaves 400 px for the canvas, never above 600. */
export function panelMaxWidth(panel: PanelId, windowWidth: number | null): number {
  const cap = windowWidth === null ? 600 : Math.min(600, windowWidth - 400);
  return Math.max(panelMinWidth[panel], cap);
}

export function clampPanelWidth(panel: PanelId, width: number, windowWidth: number | null): number {
  const max = panelMaxWidth(panel, windowWidth);
  return Math.round(Math.min(max, Math.max(panelMinWidth[panel], width)));
}
