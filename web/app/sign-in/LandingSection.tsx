import { BrandLockup } from '../../ui';

const TAGS = [
  { text: '#идея', className: 'bg-[#2f8f831a] text-[#23736a] ring-[#2f8f8333]' },
  { text: 'настроение 72%', className: 'bg-[#b65a6b17] text-[#9c4657] ring-[#b65a6b33]' },
  { text: '2 связи', className: 'bg-[#325b6f14] text-[#325b6f] ring-[#325b6f2e]' },
] as const;

const STATS = [
  { label: 'Заметок', value: '128', dot: 'bg-[#2f8f83]', valueClass: 'text-[#23736a]' },
  { label: 'Серия', value: '14 дней', dot: 'bg-[#b65a6b]', valueClass: 'text-[#9c4657]' },
  { label: 'Связей', value: '306', dot: 'bg-[#325b6f]', valueClass: 'text-[#325b6f]' },
] as const;

/** A still picture of the workspace; decoration only, nothing in it is live or reacts to input. */
function WorkspacePreview() {
  return (
    <div className="kov-login-preview pointer-events-none select-none p-3 sm:p-4" aria-hidden="true">
      <div className="flex items-center gap-3 px-1 pb-3 sm:pb-4">
        <span className="flex gap-1.5">
          <span className="h-2.5 w-2.5 rounded-full bg-[#e4a18f]" />
          <span className="h-2.5 w-2.5 rounded-full bg-[#e7c77f]" />
          <span className="h-2.5 w-2.5 rounded-full bg-[#9cc7a8]" />
        </span>
        <span className="text-xs font-semibold text-ink-soft">Сегодня, 09:42</span>
      </div>
      <div className="grid gap-3 sm:grid-cols-[minmax(0,1fr)_9.5rem]">
        <div className="kov-login-preview-sheet px-5 py-5 sm:px-6 sm:py-6">
          <p className="text-[11px] font-bold uppercase tracking-[0.16em] text-accent">Утренний фокус</p>
          <p className="app-display mt-2 text-xl font-semibold text-ink-strong sm:text-[1.4rem]">Где мысль зацепилась?</p>
          <p className="mt-2 text-sm leading-relaxed text-ink">
            Сначала назвать напряжение, потом связать его с проектом и одним следующим действием.
          </p>
          <div className="mt-4 flex flex-wrap gap-2">
            {TAGS.map((tag) => (
              <span key={tag.text} className={`rounded-full px-2.5 py-1 text-xs font-semibold ring-1 ring-inset ${tag.className}`}>
                {tag.text}
              </span>
            ))}
          </div>
          <div className="mt-5 flex flex-col gap-2">
            <span className="h-1.5 w-[86%] rounded-full bg-[#c9b99a2e]" />
            <span className="h-1.5 w-[62%] rounded-full bg-[#c9b99a24]" />
          </div>
        </div>
        <div className="grid grid-cols-3 gap-2 sm:grid-cols-1 sm:gap-3">
          {STATS.map((stat) => (
            <div
              key={stat.label}
              className="flex min-w-0 flex-col justify-center rounded-[16px] border border-border-dim bg-paper/80 px-3 py-3 sm:px-3.5 shadow-[var(--app-shadow-panel-soft)]"
            >
              <span className="flex items-center gap-1.5 text-[11px] font-semibold text-ink-soft">
                <span className={`h-1.5 w-1.5 rounded-full ${stat.dot}`} />
                {stat.label}
              </span>
              <span className={`app-display mt-1 whitespace-nowrap text-[15px] font-semibold sm:text-lg ${stat.valueClass}`}>{stat.value}</span>
            </div>
          ))}
        </div>
      </div>
    </div>
  );
}

/** The product's side of the sign-in page: lockup, promise and a preview of the workspace. */
export function LandingSection() {
  return (
    <section className="flex flex-col gap-7 lg:gap-9" aria-labelledby="kov-landing-heading">
      <BrandLockup subtitle="Рабочее пространство" markSize={44} markClassName="kov-login-mark" />
      <div className="flex max-w-[36rem] flex-col gap-3">
        <p className="text-xs font-bold uppercase tracking-[0.18em] text-accent">Спокойное место для мыслей</p>
        <h2
          id="kov-landing-heading"
          className="app-display text-[1.7rem] font-semibold leading-[1.14] text-balance text-ink-strong sm:text-[2.35rem] xl:text-[2.7rem]"
        >
          Пишите, связывайте идеи и возвращайтесь к важному.
        </h2>
        <p className="max-w-[32rem] text-[15px] leading-relaxed text-ink sm:text-base">
          Kov открывается сразу в рабочее пространство: заметки, настроение, связи и контекст остаются рядом с текстом.
        </p>
      </div>
      <WorkspacePreview />
    </section>
  );
}
