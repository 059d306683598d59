// A list that puts in the page only the items its scroll container shows,
// plus an overscan: the items out of view are stood in for by the list's own
// top and bottom padding, sized from the heights measured when they were
// last drawn or, never drawn, from the caller's estimate. The scroll
// container is whichever ancestor scrolls, so a list can window inside a
// box of its own (the highlights) or inside the side panel (the match list)
// without changing the page's layout.
import { useLayoutEffect, useReducer, useRef, useState, type ReactElement } from 'react';
import { itemOffsets, totalHeight, visibleRange, type IndexRange } from './windowing';

export interface WindowedProps {
  as: 'ol' | 'div';
  count: number;
  /** Height in pixels of an item that has not been drawn yet. */
  estimate: (index: number) => number;
  /** Changes when an item's content changes, so that its measured height is not trusted any more. */
  signature: (index: number) => string;
  /** One keyed element per item; it becomes a direct child of the list. */
  renderItem: (index: number) => ReactElement;
  /** Measured heights hold only while this stays the same (and while the list keeps its width). */
  layoutKey?: unknown;
  /**
   * Takes the focus on a click, so that the scroll keys keep working when the
   * item clicked leaves the page (WebKit scrolls from the focused element,
   * else from the node last pressed).
   */
  focusable?: boolean;
  className?: string;
}

interface Viewport {
  top: number;
  height: number;
}

/** Before the page has laid the list out (or where nothing is laid out) the list shows as if this tall a viewport stood at its top. */
const FALLBACK_VIEWPORT = 800;
/** Items whose estimate and measured height set the scale of the estimates. */
const LEARNT_FROM = 16;
/** Re-measuring rounds that may follow one another without a scroll before the list stops chasing its heights. */
const MAX_SETTLE_ROUNDS = 8;

const EMPTY_RANGE: IndexRange = { start: 0, end: 0 };

function scrollerOf(element: HTMLElement): HTMLElement {
  for (let e = element.parentElement; e; e = e.parentElement) {
    const overflow = getComputedStyle(e).overflowY;
    if (overflow === 'auto' || overflow === 'scroll' || overflow === 'overlay') return e;
  }
  return (document.scrollingElement as HTMLElement | null) ?? document.documentElement;
}

function isPageScroller(element: HTMLElement): boolean {
  return element === document.scrollingElement || element === document.documentElement;
}

/** The part of the list the scroll container shows, in the list's own coordinates. */
function viewportOf(list: HTMLElement, scroller: HTMLElement): Viewport {
  const listTop = list.getBoundingClientRect().top;
  if (isPageScroller(scroller)) return { top: -listTop, height: window.innerHeight || FALLBACK_VIEWPORT };
  const box = scroller.getBoundingClientRect();
  const height = scroller.clientHeight;
  return { top: box.top + scroller.clientTop - listTop, height: height > 0 ? height : FALLBACK_VIEWPORT };
}

/** Items drawn beyond each edge of the viewport, so that a short scroll finds them ready. */
function overscanFor(viewport: Viewport): number {
  return Math.max(200, viewport.height / 2);
}

function sameRange(a: IndexRange, b: IndexRange): boolean {
  return a.start === b.start && a.end === b.end;
}

/**
 * Heights measured when items were drawn, and how far the caller's
 * estimates were off for the first items drawn: estimates of items not
 * drawn yet are scaled by that, so that heights change little when those
 * items come into view. The scale is learnt once: changed later it would
 * move every item at once, and with them what the reader looks at.
 */
class MeasuredHeights {
  private heights = new Map<number, { signature: string; height: number }>();
  private key: unknown = undefined;
  private width = -1;
  private samples = 0;
  private measuredSum = 0;
  private estimatedSum = 0;

  sync(layoutKey: unknown, width: number): void {
    if (layoutKey !== this.key || width !== this.width) {
      this.heights.clear();
      this.measuredSum = 0;
      this.estimatedSum = 0;
      this.samples = 0;
    }
    this.key = layoutKey;
    this.width = width;
  }

  learn(estimated: number, measured: number): void {
    if (this.samples >= LEARNT_FROM) return;
    this.samples++;
    this.estimatedSum += estimated;
    this.measuredSum += measured;
  }

  scaled(estimated: number): number {
    return this.estimatedSum > 0 ? (estimated * this.measuredSum) / this.estimatedSum : estimated;
  }

  /** The measured height of an item, while its signature (asked for only when there is one) still holds. */
  get(index: number, signature: (index: number) => string): number | undefined {
    const m = this.heights.get(index);
    return m !== undefined && m.signature === signature(index) ? m.height : undefined;
  }

  set(index: number, signature: string, height: number): void {
    this.heights.set(index, { signature, height });
  }

}

export function Windowed(props: WindowedProps) {
  const { as: Tag, count, estimate, signature, renderItem, layoutKey } = props;
  const listRef = useRef<HTMLElement | null>(null);
  const measured = useRef(new MeasuredHeights()).current;
  const viewport = useRef<Viewport>({ top: 0, height: FALLBACK_VIEWPORT });
  const gap = useRef(0);
  const shown = useRef<{ range: IndexRange; offsets: Float64Array }>({ range: { start: 0, end: 0 }, offsets: new Float64Array(1) });
  const settleRounds = useRef(0);
  const selfDrawn = useRef(false);
  const pinToBottom = useRef(false);
  const lastScroll = useRef({ top: 0, direction: 0, atBottom: false });
  const [width, setWidth] = useState(-1);
  const [, redraw] = useReducer((n: number) => n + 1, 0);

  measured.sync(layoutKey, width);
  // Only the items drawn so far have a measured height: the others, nearly
  // all of ten thousand, go by their estimate without a signature made.
  const heightOf = (i: number) => measured.get(i, signature) ?? measured.scaled(estimate(i));
  const offsets = itemOffsets(count, heightOf, gap.current);
  // Nothing is drawn before the list has been laid out once: its width is
  // unknown (what would be measured then is thrown away with the width) and
  // so is the part of it in view, which the guess overshoots by screens.
  // The first layout effect learns both and draws again before any paint.
  const range = width < 0 ? EMPTY_RANGE : visibleRange(offsets, viewport.current.top, viewport.current.height, overscanFor(viewport.current));
  const total = totalHeight(offsets, gap.current);
  const before = offsets[range.start];
  const after = range.end < count ? total - (offsets[range.end] - gap.current) : 0;
  shown.current = { range, offsets };

  const items: ReactElement[] = [];
  for (let i = range.start; i < range.end; i++) items.push(renderItem(i));

  // On scroll, draw again only when other items come into view.
  useLayoutEffect(() => {
    const list = listRef.current;
    if (!list) return;
    const scroller = scrollerOf(list);
    const target: HTMLElement | Window = isPageScroller(scroller) ? window : scroller;
    let frame = 0;
    setWidth(list.clientWidth);
    const look = () => {
      frame = 0;
      // Items wrap anew in another width: what was measured no longer holds.
      setWidth(list.clientWidth);
      const top = scroller.scrollTop;
      const atBottom = top + scroller.clientHeight >= scroller.scrollHeight - 2;
      lastScroll.current = { top, direction: Math.sign(top - lastScroll.current.top), atBottom };
      settleRounds.current = 0;
      viewport.current = viewportOf(list, scroller);
      const { offsets: o, range: r } = shown.current;
      const next = visibleRange(o, viewport.current.top, viewport.current.height, overscanFor(viewport.current));
      if (!sameRange(next, r)) redraw();
    };
    const onScroll = () => {
      if (frame === 0) frame = requestAnimationFrame(look);
    };
    // End goes to the end at once. The key's own smooth scroll aims at the
    // end as it stood when the key went down, and items measured on the way
    // there move the end further: it would stop short of the last item.
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'End' || event.defaultPrevented || event.altKey || event.shiftKey) return;
      const from = event.target as Node | null;
      if (from !== scroller && !list.contains(from)) return;
      event.preventDefault();
      scroller.scrollTop = scroller.scrollHeight;
      lastScroll.current = { ...lastScroll.current, atBottom: true };
      onScroll();
    };
    target.addEventListener('scroll', onScroll, { passive: true });
    scroller.addEventListener('keydown', onKey);
    const resize = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(onScroll);
    resize?.observe(scroller);
    resize?.observe(list);
    return () => {
      target.removeEventListener('scroll', onScroll);
      scroller.removeEventListener('keydown', onKey);
      resize?.disconnect();
      if (frame !== 0) cancelAnimationFrame(frame);
    };
  }, []);

  // After each draw: measure what was drawn, keep the view still while
  // estimates above it turn into measured heights, and draw again when the
  // heights or the viewport call for other items.
  useLayoutEffect(() => {
    const list = listRef.current;
    if (!list) return;
    const scroller = scrollerOf(list);
    if (!selfDrawn.current) settleRounds.current = 0;
    selfDrawn.current = false;
    if (pinToBottom.current) {
      pinToBottom.current = false;
      scroller.scrollTop = scroller.scrollHeight;
    }
    const style = getComputedStyle(list);
    const newGap = parseFloat(style.rowGap) || 0;
    const view = viewportOf(list, scroller);
    let changed = newGap !== gap.current;
    gap.current = newGap;
    let shift = 0;
    const children = list.children;
    for (let k = 0; k < children.length && range.start + k < range.end; k++) {
      const i = range.start + k;
      const height = children[k].getBoundingClientRect().height;
      if (height <= 0) continue;
      const sig = signature(i);
      const known = measured.get(i, () => sig);
      if (known === undefined) measured.learn(estimate(i), height);
      const old = known ?? offsets[i + 1] - offsets[i] - gap.current;
      measured.set(i, sig, height);
      if (Math.abs(old - height) < 0.5) continue;
      changed = true;
      if (offsets[i] + old <= view.top) shift += height - old;
    }
    // An item above the view that turns out taller or shorter than thought
    // would move what the reader looks at, so the scroll position follows
    // it. Not while scrolling down, though: there the items above were met
    // on the way, and setting the position would stop a scroll in progress
    // (a key's or the wheel's smooth scroll).
    if (Math.abs(shift) >= 1 && lastScroll.current.direction <= 0 && !isPageScroller(scroller)) scroller.scrollTop += shift;
    viewport.current = shift !== 0 ? viewportOf(list, scroller) : view;
    const next = visibleRange(offsets, viewport.current.top, viewport.current.height, overscanFor(viewport.current));
    if ((changed || !sameRange(next, range)) && settleRounds.current < MAX_SETTLE_ROUNDS) {
      settleRounds.current++;
      selfDrawn.current = true;
      // Scrolled to the end, the reader stays at the end while the last
      // items turn out taller or shorter than estimated.
      if (changed && lastScroll.current.atBottom && range.end === count) pinToBottom.current = true;
      redraw();
    }
  });

  return (
    <Tag
      ref={(e: HTMLElement | null) => {
        listRef.current = e;
      }}
      className={props.className}
      tabIndex={props.focusable ? 0 : undefined}
      style={{ paddingTop: before, paddingBottom: after }}
    >
      {items}
    </Tag>
  );
}
