// Saving the diagram: the save dialog picks the path, the native side writes
// the file (only under the home folder; it refuses anything else).
import { lookupMessage as t } from '../../i18n/catalog';
import { NativeCallError } from '../../platform/native';
import { notifyUser } from '../../platform/notifyUser';
import { saveFileWithDialog } from '../../platform/saveFile';
import { useInterfaceStore } from '../../state/store';
import { buildDiagramSvg } from './diagramSvg';

function isDark(): boolean {
  return document.documentElement.getAttribute('data-theme') === 'dark';
}

export function currentDiagramSvg(): string {
  const { regex } = useInterfaceStore.getState();
  try {
    return buildDiagramSvg(regex.body, regex.flags, isDark());
  } catch {
    return '';
  }
}

function errorText(err: unknown): string {
  if (err instanceof NativeCallError) return typeof err.failure === 'string' ? err.failure : err.message;
  return err instanceof Error ? err.message : String(err);
}

export async function exportSvg(): Promise<void> {
  const { regex } = useInterfaceStore.getState();
  if (regex.body.length === 0) return;
  // An empty drawing means the builder refused the pattern (too many
  // top-level nodes): saving it would leave an empty file behind a success
  // message, so the user is told instead and no dialog opens.
  const svg = currentDiagramSvg();
  if (svg === '') {
    await notifyUser(t('ui.notify.exportSvgFailed'), t('ui.notify.exportSvgTooLarge'));
    return;
  }
  try {
    const written = await saveFileWithDialog('regex-diagram.svg', svg, [{ name: 'SVG Image', extensions: ['svg'] }]);
    if (written) await notifyUser(t('ui.notify.exportComplete'), t('ui.notify.exportSvgOk'));
  } catch (err) {
    await notifyUser(t('ui.notify.exportSvgFailed'), errorText(err).slice(0, 200));
  }
}

function dataUrlBytes(url: string): Uint8Array {
  const comma = url.indexOf(',');
  const b64 = url.slice(comma + 1);
  const bin = atob(b64);
  const out = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
  return out;
}

// WebKit leaves a canvas of more than 2^28 pixels blank, whatever its sides
// (100,000 × 100 draws); html-to-image's own guard would instead shrink any
// side over 16,384 pixels, which drew a long row at a third of the scale,
// unreadable and unannounced. The row is drawn at twice its size where the
// canvas holds that, else at the largest scale it holds.
const MAX_CANVAS_PIXELS = 16384 * 16384;
const PNG_PIXEL_RATIO = 2;

/** The pixel ratio for a picture of `width` × `height` CSS pixels. */
export function pngPixelRatio(width: number, height: number): number {
  const area = Math.max(1, width) * Math.max(1, height);
  if (area * PNG_PIXEL_RATIO ** 2 <= MAX_CANVAS_PIXELS) return PNG_PIXEL_RATIO;
  // Rounded down, so the canvas, whose sides html-to-image cuts to whole pixels, stays within the limit.
  return Math.floor(Math.sqrt(MAX_CANVAS_PIXELS / area) * 1000) / 1000;
}

function nextFrame(): Promise<void> {
  return new Promise((resolve) => requestAnimationFrame(() => resolve()));
}

/** The PNG picture of the live row; needs the interactive row on screen. */
export async function exportPng(): Promise<void> {
  const state = useInterfaceStore.getState();
  if (state.regex.body.length === 0) return;
  const row = document.querySelector<HTMLElement>('[data-railroad-row]');
  const wrapper = document.querySelector<HTMLElement>('[data-railroad-zoom]');
  const canvas = document.querySelector<HTMLElement>('[data-railroad-canvas]');
  if (!row || !wrapper || !canvas) return;
  const saved = {
    transform: wrapper.style.transform,
    width: wrapper.style.getPropertyValue('--zoom-width'),
    canvasOverflow: canvas.style.overflow,
    padding: row.style.padding,
    rowOverflow: row.style.overflow,
  };
  try {
    const { toPng } = await import('html-to-image');
    // Drawn at 100 %: unscaled, and laid out for the view's own width.
    wrapper.style.transform = 'none';
    wrapper.style.setProperty('--zoom-width', `${canvas.clientWidth}px`);
    canvas.style.overflow = 'visible';
    state.clearSelection();
    row.style.padding = '30px 40px 40px 20px';
    row.style.overflow = 'visible';
    row.classList.add('is-exporting');
    await nextFrame();
    await nextFrame();
    const bg = getComputedStyle(document.documentElement).getPropertyValue('--bg-main').trim() || '#ffffff';
    // The size html-to-image takes: the row's box with its borders.
    const pixelRatio = pngPixelRatio(row.offsetWidth + 1, row.offsetHeight + 1);
    const url = await toPng(row, { pixelRatio, skipAutoScale: true, backgroundColor: bg, cacheBust: true });
    // A canvas the engine could not draw gives "data:," rather than an error.
    if (!url.startsWith('data:image/png')) throw new Error(t('ui.notify.exportPngNotDrawn'));
    const written = await saveFileWithDialog('regex-diagram.png', dataUrlBytes(url), [{ name: 'PNG Image', extensions: ['png'] }]);
    const percent = Math.floor((pixelRatio / PNG_PIXEL_RATIO) * 100);
    const body = pixelRatio < PNG_PIXEL_RATIO ? t('ui.notify.exportPngReduced', { percent }) : t('ui.notify.exportPngOk');
    if (written) await notifyUser(t('ui.notify.exportComplete'), body);
  } catch (err) {
    const text = errorText(err);
    const stale = /Failed to fetch dynamically imported module|Importing a module script failed/i.test(text);
    await notifyUser(t('ui.notify.exportPngFailed'), stale ? t('ui.notify.exportPngStaleChunk') : text.slice(0, 200));
  } finally {
    row.style.padding = saved.padding;
    row.style.overflow = saved.rowOverflow;
    row.classList.remove('is-exporting');
    wrapper.style.transform = saved.transform;
    wrapper.style.setProperty('--zoom-width', saved.width);
    canvas.style.overflow = saved.canvasOverflow;
  }
}
