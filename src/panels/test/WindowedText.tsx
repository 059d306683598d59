// A long text drawn in a scrolling box a block of lines at a time: the
// highlights of the matches and the difference of a replacement. Only the
// blocks in view are in the page, and a block whose text and pieces did not
// change is not drawn again, so a keystroke costs the blocks on screen, not
// the whole text. The pieces of a block are asked for when the block is
// drawn, so a text with thousands of pieces costs only those on screen.
import { memo, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { Windowed } from './Windowed';
import { cutIntoBlocks, TextLayout, type TextBlock } from './windowing';

/** A text cut into blocks, with the pieces of each block on demand. */
export interface BlockedText<P extends { text: string }> {
  /** The text, its blocks and their lines. */
  layout: TextLayout;
  /** The pieces that fall in block `b`, cut at its edges. */
  piecesOf(b: number): P[];
  /** Changes with what block `b` shows, short of computing its pieces. */
  signatureOf(b: number): string;
}

/** Runs that cover a text in order, dealt out to its blocks. */
export function blockedPieces<P extends { text: string }>(pieces: readonly P[]): BlockedText<P> {
  const layout = TextLayout.of(pieces.map((p) => p.text).join(''));
  const blocks = cutIntoBlocks(pieces, layout.starts);
  return { layout, piecesOf: (b) => blocks[b].pieces, signatureOf: (b) => `${blocks[b].text.length}:${blocks[b].pieces.length}` };
}


interface Metrics {
  /** Width of the box's text column in pixels. */
  width: number;
  charWidth: number;
  lineHeight: number;
}

// Until the box has been laid out: a narrow panel in the usual font.
const GUESS: Metrics = { width: 360, charWidth: 8, lineHeight: 21 };

let measuringCanvas: HTMLCanvasElement | null = null;

/** Width of a character of the box's (monospaced) font and its line height, or null where nothing is laid out. */
export function fontMetrics(element: HTMLElement): Pick<Metrics, 'charWidth' | 'lineHeight'> | null {
  const style = getComputedStyle(element);
  const lineHeight = parseFloat(style.lineHeight);
  if (!(lineHeight > 0) || !style.font) return null;
  measuringCanvas ??= document.createElement('canvas');
  const context = measuringCanvas.getContext('2d');
  if (!context) return null;
  context.font = style.font;
  const charWidth = context.measureText('0000000000').width / 10;
  return charWidth > 0 ? { charWidth, lineHeight } : null;
}

interface TextBlockViewProps<P extends { text: string }> {
  block: TextBlock<P>;
  kindOf: (piece: P) => string | number;
  renderPiece: (piece: P, key: number) => ReactNode;
}

function sameBlock<P extends { text: string }>(a: TextBlockViewProps<P>, b: TextBlockViewProps<P>): boolean {
  if (a.kindOf !== b.kindOf || a.renderPiece !== b.renderPiece) return false;
  if (a.block === b.block) return true;
  const x = a.block.pieces;
  const y = b.block.pieces;
  if (x.length !== y.length || a.block.text !== b.block.text) return false;
  for (let i = 0; i < x.length; i++) {
    if (x[i].text.length !== y[i].text.length || a.kindOf(x[i]) !== b.kindOf(y[i])) return false;
  }
  return true;
}

function TextBlockViewPlain<P extends { text: string }>({ block, renderPiece }: TextBlockViewProps<P>) {
  return <div className="text-block">{block.pieces.map((piece, i) => renderPiece(piece, i))}</div>;
}

const TextBlockView = memo(TextBlockViewPlain, sameBlock) as typeof TextBlockViewPlain;

export interface WindowedTextProps<P extends { text: string }> {
  source: BlockedText<P>;
  /** What tells two pieces of the same text apart when drawn (the match number, the kind of change). Stable across draws. */
  kindOf: (piece: P) => string | number;
  /** Draws one piece; stable across draws. */
  renderPiece: (piece: P, key: number) => ReactNode;
  className: string;
  testId: string;
}

export function WindowedText<P extends { text: string }>({ source, kindOf, renderPiece, className, testId }: WindowedTextProps<P>) {
  const boxRef = useRef<HTMLDivElement>(null);
  const [metrics, setMetrics] = useState<Metrics>(GUESS);
  const { text, starts } = source.layout;
  const blockText = (i: number) => text.slice(starts[i], i + 1 < starts.length ? starts[i + 1] : text.length);

  // The box's width decides how lines wrap, and so every block's height.
  useLayoutEffect(() => {
    const box = boxRef.current;
    if (!box) return;
    const look = () => {
      const font = fontMetrics(box);
      const width = box.clientWidth - parseFloat(getComputedStyle(box).paddingLeft || '0') - parseFloat(getComputedStyle(box).paddingRight || '0');
      if (!font || !(width > 0)) return;
      setMetrics((m) => (Math.abs(m.width - width) < 0.5 && m.charWidth === font.charWidth && m.lineHeight === font.lineHeight ? m : { width, ...font }));
    };
    look();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(look);
    observer.observe(box);
    return () => observer.disconnect();
  }, []);

  // The list asks for the estimate of every block it has not measured on
  // every draw: the layout counts the rows once per text and width.
  const rows = source.layout.rows(metrics.width / metrics.charWidth);
  return (
    // Focusable for the scroll keys: the block a click landed in may leave the page.
    <div ref={boxRef} className={className} data-testid={testId} tabIndex={0}>
      <Windowed
        as="div"
        count={starts.length}
        layoutKey={metrics}
        estimate={(i) => rows[i] * metrics.lineHeight}
        signature={source.signatureOf}
        renderItem={(i) => (
          <TextBlockView key={i} block={{ start: starts[i], text: blockText(i), pieces: source.piecesOf(i) }} kindOf={kindOf} renderPiece={renderPiece} />
        )}
      />
    </div>
  );
}
