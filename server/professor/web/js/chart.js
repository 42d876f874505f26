// A horizontal bar chart in SVG of the share of right answers per subject (0 to 100 %).
const svgSpace = "http://www.w3.org/2000/svg";

function svg(tag, attributes, text) {
  const element = document.createElementNS(svgSpace, tag);
  for (const [name, value] of Object.entries(attributes)) element.setAttribute(name, value);
  if (text !== undefined) element.textContent = text;
  return element;
}

// bars: [{label, share}] with share a whole percent or null when nothing was answered.
export function shareChart(bars, title) {
  const rowHeight = 34, labelWidth = 150, barWidth = 420, valueWidth = 150, top = 8;
  const width = labelWidth + barWidth + valueWidth;
  const height = top * 2 + rowHeight * bars.length;
  const chart = svg("svg", { viewBox: `0 0 ${width} ${height}`, role: "img", class: "grafico",
                              "aria-label": title });
  chart.append(svg("title", {}, title));
  bars.forEach((bar, index) => {
    const y = top + index * rowHeight;
    chart.append(svg("text", { x: labelWidth - 10, y: y + 22, "text-anchor": "end",
                               class: "rotulo" }, bar.label));
    chart.append(svg("rect", { x: labelWidth, y: y + 6, width: barWidth, height: 22,
                               class: "fundo" }));
    if (bar.share !== null)
      chart.append(svg("rect", { x: labelWidth, y: y + 6, width: (barWidth * bar.share) / 100,
                                 height: 22, class: "barra" }));
    chart.append(svg("text", { x: labelWidth + barWidth + 10, y: y + 22, class: "valor" },
                     bar.share === null ? "sem respostas" : `${bar.share}%`));
  });
  return chart;
}
