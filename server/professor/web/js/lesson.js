// The live lesson of a class: start it, see who is present (polled every 2.5 s), give a
// bonus to a present student, finish it.
import * as api from "./api.js";
import { h, showPage, field, messageArea, formatDate } from "./dom.js";

const pollMilliseconds = 2500;
let timer = null;

export function leaveLesson() {
  if (timer) clearTimeout(timer);
  timer = null;
}

export async function showLesson(code) {
  const path = `turmas/${encodeURIComponent(code)}/aula`;
  const message = messageArea();
  const state = h("p", { class: "estado", id: "estado-aula" });
  const present = h("ul", { class: "presentes", id: "presentes", "aria-live": "polite" });
  const bonuses = h("ul", { class: "bonus", id: "bonus-dados" });
  const startButton = h("button", { type: "button", id: "iniciar" }, "Iniciar aula");
  const finishButton = h("button", { type: "button", id: "encerrar", class: "perigo" }, "Encerrar aula");
  const student = h("select", { name: "aluno", id: "bonus-aluno" });
  const value = h("input", { name: "valor", id: "bonus-valor", type: "number", min: "1", max: "1000", value: "10",
                             required: true });
  const bonusForm = h("form", { class: "cartao", id: "bonus" },
    h("h2", {}, "Dar um bônus"),
    h("div", { class: "linha" }, field("Aluno presente", student), field("Bônus (poder mágico)", value)),
    h("button", { type: "submit" }, "Dar bônus"));
  const main = showPage(`Aula ao vivo — ${code}`, message);
  main.append(h("p", {}, h("a", { href: `#/turma/${encodeURIComponent(code)}` }, "Voltar ao relatório da turma")),
    h("div", { class: "cartao" }, state, h("p", { class: "acoes" }, startButton, finishButton)),
    h("div", { class: "colunas" },
      h("section", { class: "cartao", "aria-labelledby": "titulo-presentes" },
        h("h2", { id: "titulo-presentes" }, "Presentes"), present,
        h("h3", {}, "Bônus dados"), bonuses),
      bonusForm));

  const show = (lesson) => {
    state.textContent = lesson.ativa
      ? `Aula em andamento desde ${formatDate(lesson.inicio)}. Os alunos da turma são convidados no jogo.`
      : "Nenhuma aula em andamento. Inicie uma para convidar os alunos da turma.";
    startButton.hidden = lesson.ativa;
    finishButton.hidden = !lesson.ativa;
    bonusForm.hidden = !lesson.ativa;
    present.replaceChildren(...(lesson.presentes.length
      ? lesson.presentes.map((p) => h("li", { "data-id": p.id }, p.nome))
      : [h("li", { class: "vazio" }, lesson.ativa ? "Ainda ninguém entrou." : "—")]));
    bonuses.replaceChildren(...(lesson.bonus.length
      ? lesson.bonus.map((b) => h("li", {}, `${b.nome}: ${b.valor}`))
      : [h("li", { class: "vazio" }, "Nenhum bônus ainda.")]));
    const chosen = student.value;
    student.replaceChildren(...lesson.presentes.map((p) => h("option", { value: p.id }, p.nome)));
    if (lesson.presentes.some((p) => String(p.id) === chosen)) student.value = chosen;
    bonusForm.querySelector("button").disabled = lesson.presentes.length === 0;
  };

  const poll = async () => {
    timer = null;
    try {
      show(await api.get(path));
      if (message.classList.contains("conexao")) message.clear();
    } catch (error) {
      message.show(error.message, "erro conexao");
      if (error.status === 401 || error.status === 403 || error.status === 404) return;
    }
    if (document.body.contains(present)) timer = setTimeout(poll, pollMilliseconds);
  };

  const act = async (route, body, done) => {
    try {
      await api.post(`${path}/${route}`, body);
      message.show(done, "ok");
    } catch (error) {
      message.show(error.message, "erro");
    }
    leaveLesson();
    await poll();
  };

  startButton.addEventListener("click", () => act("iniciar", {}, "Aula iniciada."));
  finishButton.addEventListener("click", () => {
    if (window.confirm("Encerrar a aula para todos os alunos?")) act("encerrar", {}, "Aula encerrada.");
  });
  bonusForm.addEventListener("submit", (event) => {
    event.preventDefault();
    const amount = Number(value.value);
    if (!student.value || !Number.isInteger(amount) || amount < 1) {
      message.show("Escolha um aluno presente e um valor inteiro a partir de 1.", "erro");
      return;
    }
    const name = student.selectedOptions[0].textContent;
    act("bonus", { aluno: Number(student.value), valor: amount }, `Bônus de ${amount} dado a ${name}.`);
  });
  await poll();
}
