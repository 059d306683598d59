import { cleanup, render } from '@testing-library/react';
import { Windowed } from './Windowed';

afterEach(cleanup);

describe('a windowed list', () => {
  // Items drawn before the list was ever laid out are thrown away with the
  // width they were measured at: ten thousand cards or a long text would pay
  // for a screenful of items twice on the frame they appear.
  it('draws each item it shows once when it first appears', () => {
    const drawn: number[] = [];
    render(
      <Windowed
        as="ol"
        count={10_000}
        estimate={() => 40}
        signature={() => ''}
        renderItem={(i) => {
          drawn.push(i);
          return <li key={i}>{`item ${i}`}</li>;
        }}
      />,
    );
    const shown = document.querySelectorAll('li');
    expect(shown.length).toBeGreaterThan(0);
    expect(shown[0].textContent).toBe('item 0');
    expect(drawn).toEqual(Array.from(shown, (_, k) => k));
  });
});
